#include "image_io.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace morvend::tool {
namespace {

std::string Why() {
  const char* reason = stbi_failure_reason();
  return reason != nullptr && *reason != '\0' ? reason : "no reason given";
}

}  // namespace

DecodeStatus DecodePicture(const std::vector<uint8_t>& bytes, const std::string& name, Picture& picture,
                           std::string& error, int64_t maxPixels) {
  if (bytes.empty()) {
    error = "cannot read image " + name + ": the file is empty";
    return DecodeStatus::kUndecodable;
  }
  const int length = bytes.size() > size_t(INT32_MAX) ? INT32_MAX : int(bytes.size());
  int w = 0, h = 0, n = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &n)) {
    error = "cannot read image " + name + ": not a PNG, JPEG, BMP or TGA image (" + Why() + ")";
    return DecodeStatus::kUndecodable;
  }
  if (int64_t(w) * int64_t(h) > maxPixels) {
    error = "image " + name + " is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than the " +
            (maxPixels % 1'000'000 == 0 ? std::to_string(maxPixels / 1'000'000) + " megapixels"
                                        : std::to_string(maxPixels) + " pixels") +
            " the tool takes";
    return DecodeStatus::kTooLarge;
  }
  const int wanted = (n == 1 || n == 2) ? 1 : 3;  // grey-alpha -> grey, RGBA -> RGB
  unsigned char* data = stbi_load_from_memory(bytes.data(), length, &w, &h, &n, wanted);
  if (data == nullptr) {
    // The header was fine, so the pixel data is cut short or damaged.
    error = "cannot decode image " + name + ": the file is truncated or damaged (" + Why() + ")";
    return DecodeStatus::kUndecodable;
  }
  picture.width = w;
  picture.height = h;
  picture.channels = wanted;
  picture.pixels.assign(data, data + size_t(w) * size_t(h) * size_t(wanted));
  stbi_image_free(data);
  return DecodeStatus::kDecoded;
}

bool LoadPicture(const std::string& path, Picture& picture, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read image " + path + ": " + std::strerror(errno);
    return false;
  }
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  return DecodePicture(bytes, path, picture, error) == DecodeStatus::kDecoded;
}

std::vector<uint8_t> PngBytes(const Picture& picture) {
  std::vector<uint8_t> png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
      },
      &png, picture.width, picture.height, picture.channels, picture.pixels.data(),
      picture.width * picture.channels);
  return png;
}

std::string Base64(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t b = (uint32_t(bytes[i]) << 16) | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0) |
                       (i + 2 < bytes.size() ? uint32_t(bytes[i + 2]) : 0);
    text += kDigits[(b >> 18) & 63];
    text += kDigits[(b >> 12) & 63];
    text += i + 1 < bytes.size() ? kDigits[(b >> 6) & 63] : '=';
    text += i + 2 < bytes.size() ? kDigits[b & 63] : '=';
  }
  return text;
}

std::string WriteError(const std::string& path) {
  const std::filesystem::path file(path);
  const std::filesystem::path folder = file.parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    return "cannot write " + path + ": the folder " + folder.string() + " does not exist";
  if (std::filesystem::is_directory(file, ec)) return "cannot write " + path + ": it is a folder";
  const bool exists = std::filesystem::exists(file, ec);
  const std::string probe = exists ? path : (folder.empty() ? std::string(".") : folder.string());
  if (access(probe.c_str(), W_OK) != 0) return "cannot write " + path + ": " + std::strerror(errno);
  return {};
}

bool SaveFile(const std::string& path, const std::string& bytes, std::string& error) {
  if (error = WriteError(path); !error.empty()) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int writeErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    error = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Picture& picture, std::string& error) {
  const std::vector<uint8_t> png = PngBytes(picture);
  return SaveFile(path, std::string(png.begin(), png.end()), error);
}

}  // namespace morvend::tool
