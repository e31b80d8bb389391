// The stb image reader (BMP and TGA only: PNG and JPEG have decoders of
// their own) and writer, compiled once.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
