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

enum class DecodeStatus { kDecoded, kUndecodable, kTooLarge, kUnreadable };

// The largest picture the tool takes in, in pixels.
inline constexpr int64_t kMaxPicturePixels = 100'000'000;

// Decodes a whole image file held in memory; `name` is for the message.
// `maxPixels` bounds the size a header may claim.
DecodeStatus DecodePicture(const std::vector<uint8_t>& bytes, const std::string& name, Picture& picture,
                           std::string& error, int64_t maxPixels = kMaxPicturePixels);
bool LoadPicture(const std::string& path, Picture& picture, std::string& error);

// The picture as a PNG file, whole or in base64 for embedding.
std::vector<uint8_t> PngBytes(const Picture& picture);
std::string Base64(const std::vector<uint8_t>& bytes);

// Empty when `path` can be written (its folder exists and may be written
// to), else why not.
std::string WriteError(const std::string& path);
// Writes `bytes` to `path`; on failure `error` names the file and the reason.
bool SaveFile(const std::string& path, const std::string& bytes, std::string& error);
bool WritePng(const std::string& path, const Picture& picture, std::string& error);

}  // namespace morvend::tool

#endif
