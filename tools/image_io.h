// Reading and writing images for the tool (PNG, JPEG, BMP, TGA in; PNG out).
#ifndef MORVEND_TOOLS_IMAGE_IO_H
#define MORVEND_TOOLS_IMAGE_IO_H

#include <cstdint>
#include <string>
#include <vector>

namespace morvend::tool {

// Interleaved pixels; one channel (grey) or three (RGB): alpha is dropped.
struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 0;
  std::vector<uint8_t> pixels;
};

bool LoadPicture(const std::string& path, Picture& picture, std::string& error);
bool WritePng(const std::string& path, const Picture& picture);
// The picture as a PNG file in base64, for embedding.
std::string PngBase64(const Picture& picture);

}  // namespace morvend::tool

#endif
