#include "image_io.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace morvend::tool {

bool LoadPicture(const std::string& path, Picture& picture, std::string& error) {
  int w = 0, h = 0, n = 0;
  if (!stbi_info(path.c_str(), &w, &h, &n)) {
    error = "cannot read image " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown format");
    return false;
  }
  const int wanted = (n == 1 || n == 2) ? 1 : 3;  // grey-alpha -> grey, RGBA -> RGB
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, wanted);
  if (data == nullptr) {
    error = "cannot decode image " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return false;
  }
  picture.width = w;
  picture.height = h;
  picture.channels = wanted;
  picture.pixels.assign(data, data + size_t(w) * size_t(h) * size_t(wanted));
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, const Picture& picture) {
  return stbi_write_png(path.c_str(), picture.width, picture.height, picture.channels,
                        picture.pixels.data(), picture.width * picture.channels) != 0;
}

std::string PngBase64(const Picture& picture) {
  std::vector<uint8_t> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, picture.width, picture.height, picture.channels, picture.pixels.data(),
      picture.width * picture.channels);
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((png.size() + 2) / 3 * 4);
  for (size_t i = 0; i < png.size(); i += 3) {
    const uint32_t b = (uint32_t(png[i]) << 16) | (i + 1 < png.size() ? uint32_t(png[i + 1]) << 8 : 0) |
                       (i + 2 < png.size() ? uint32_t(png[i + 2]) : 0);
    text += kDigits[(b >> 18) & 63];
    text += kDigits[(b >> 12) & 63];
    text += i + 1 < png.size() ? kDigits[(b >> 6) & 63] : '=';
    text += i + 2 < png.size() ? kDigits[b & 63] : '=';
  }
  return text;
}

}  // namespace morvend::tool
