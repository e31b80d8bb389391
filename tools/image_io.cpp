/*
 * Moves pictures between files, memory and text. LoadPicture reads a file whole and leaves the
 * decoding to DecodePicture. Going out, PngBytes encodes into memory and WritePng passes the
 * result to SaveFile, while Base64 turns such bytes into text for embedding. SaveFile asks
 * WriteError first, so a path found unwritable is reported before the file is opened and emptied.
 */
#include "image_io.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

namespace morvend::tool {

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
  // Rows lie back to back, so the stride is width * channels and `pixels` must hold height times
  // that many bytes.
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
    // Bytes past the end count as zero and their digits become '='. The single byte 0x4D gives
    // 0x4D0000, so digits 19 and 16, then padding: "TQ==".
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
  // An existing file must itself be writable, a new one needs a writable folder. For a bare
  // "out.png" the parent is empty and "." is tested.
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
  // Kept now, since fclose may change errno before the message is made.
  const int writeErrno = errno;
  // fclose stands first so that the file is closed even after a short write; buffered bytes may
  // also fail to reach the disk only here.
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
