// DecodePicture: PNG through libpng, JPEG through libjpeg-turbo, BMP and
// TGA through stb. The two common formats go to the decoders that are
// hardened against hostile files (the page decodes whatever is uploaded);
// stb's JPEG and PNG readers overran a Huffman table on a fuzzed JPEG.
#include <png.h>
#include <stb/stb_image.h>
#include <turbojpeg.h>

#include <cstring>
#include <memory>

#include "image_io.h"

namespace morvend::tool {
namespace {

int64_t BigEndian32(const uint8_t* p) {
  return int64_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

// What each decoder reports.
struct Header {
  int64_t width = 0, height = 0;
  int32_t channels = 0;  // wanted: 1 (grey) or 3 (RGB)
};

class Decode {
 public:
  Decode(const std::vector<uint8_t>& bytes, const std::string& name, int64_t maxPixels, std::string& error)
      : bytes_(bytes), name_(name), maxPixels_(maxPixels), error_(error) {}

  DecodeStatus NotAnImage(const std::string& reason) {
    error_ = "cannot read image " + name_ + ": not a PNG, JPEG, BMP or TGA image (" + reason + ")";
    return DecodeStatus::kUndecodable;
  }
  DecodeStatus Damaged(const std::string& reason) {
    error_ = "cannot decode image " + name_ + ": the file is truncated or damaged (" + reason + ")";
    return DecodeStatus::kUndecodable;
  }
  // kDecoded when a picture of `header` may be made, with `picture` sized for it.
  // width * height > maxPixels_, by division: two sides of up to 2^32 - 1
  // overflow their product.
  bool TooLarge(int64_t width, int64_t height) const {
    return width > 0 && height > 0 && width > maxPixels_ / height;
  }

  DecodeStatus Accept(const Header& header, Picture& picture) {
    if (TooLarge(header.width, header.height)) {
      error_ = "image " + name_ + " is " + std::to_string(header.width) + " x " + std::to_string(header.height) +
               " pixels, more than the " +
               (maxPixels_ % 1'000'000 == 0 ? std::to_string(maxPixels_ / 1'000'000) + " megapixels"
                                            : std::to_string(maxPixels_) + " pixels") +
               " the tool takes";
      return DecodeStatus::kTooLarge;
    }
    if (header.width <= 0 || header.height <= 0) return NotAnImage("no pixels");
    picture.width = int32_t(header.width);
    picture.height = int32_t(header.height);
    picture.channels = header.channels;
    picture.pixels.assign(size_t(header.width) * size_t(header.height) * size_t(header.channels), 0);
    return DecodeStatus::kDecoded;
  }

  DecodeStatus Png(Picture& picture) {
    // The size stands in the first chunk, IHDR: a picture too large is
    // refused before libpng reads on to its pixels.
    if (bytes_.size() >= 24 && std::memcmp(&bytes_[12], "IHDR", 4) == 0) {
      const int64_t width = BigEndian32(&bytes_[16]), height = BigEndian32(&bytes_[20]);
      if (TooLarge(width, height)) return Accept({width, height, 1}, picture);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes_.data(), bytes_.size())) return Damaged(image.message);
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    if (DecodeStatus s = Accept({image.width, image.height, colour ? 3 : 1}, picture); s != DecodeStatus::kDecoded) {
      png_image_free(&image);
      return s;
    }
    // Alpha is dropped by laying the picture on black.
    image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
    if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) return Damaged(image.message);
    return DecodeStatus::kDecoded;
  }

  DecodeStatus Jpeg(Picture& picture) {
    const std::unique_ptr<void, int (*)(tjhandle)> handle(tjInitDecompress(), tjDestroy);
    if (handle == nullptr) return Damaged("the JPEG decoder could not start");
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    if (tjDecompressHeader3(handle.get(), bytes_.data(), bytes_.size(), &width, &height, &subsampling,
                            &colourSpace) != 0)
      return Damaged(tjGetErrorStr2(handle.get()));
    const bool grey = colourSpace == TJCS_GRAY;
    if (DecodeStatus s = Accept({width, height, grey ? 1 : 3}, picture); s != DecodeStatus::kDecoded) return s;
    // A file damaged after its header still gives the pixels it has (a
    // warning); past 500 scans of a progressive file it is refused.
    if (tjDecompress2(handle.get(), bytes_.data(), bytes_.size(), picture.pixels.data(), width, 0, height,
                      grey ? TJPF_GRAY : TJPF_RGB, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
      return Damaged(tjGetErrorStr2(handle.get()));
    return DecodeStatus::kDecoded;
  }

  // BMP and TGA.
  DecodeStatus Stb(Picture& picture) {
    const int length = bytes_.size() > size_t(INT32_MAX) ? INT32_MAX : int(bytes_.size());
    int w = 0, h = 0, n = 0;
    if (!stbi_info_from_memory(bytes_.data(), length, &w, &h, &n)) return NotAnImage(StbReason());
    const int wanted = (n == 1 || n == 2) ? 1 : 3;  // grey-alpha -> grey, RGBA -> RGB
    if (DecodeStatus s = Accept({w, h, wanted}, picture); s != DecodeStatus::kDecoded) return s;
    const std::unique_ptr<unsigned char, void (*)(void*)> data(
        stbi_load_from_memory(bytes_.data(), length, &w, &h, &n, wanted), stbi_image_free);
    // The header was fine, so the pixel data is cut short or damaged.
    if (data == nullptr) return Damaged(StbReason());
    if (w != picture.width || h != picture.height) return Damaged("its size changed while it was read");
    std::memcpy(picture.pixels.data(), data.get(), picture.pixels.size());
    return DecodeStatus::kDecoded;
  }

 private:
  static std::string StbReason() {
    const char* reason = stbi_failure_reason();
    return reason != nullptr && *reason != '\0' ? reason : "no reason given";
  }

  const std::vector<uint8_t>& bytes_;
  const std::string& name_;
  int64_t maxPixels_;
  std::string& error_;
};

bool StartsWith(const std::vector<uint8_t>& bytes, std::initializer_list<uint8_t> magic) {
  return bytes.size() >= magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin());
}

}  // namespace

DecodeStatus DecodePicture(const std::vector<uint8_t>& bytes, const std::string& name, Picture& picture,
                           std::string& error, int64_t maxPixels) {
  if (bytes.empty()) {
    error = "cannot read image " + name + ": the file is empty";
    return DecodeStatus::kUndecodable;
  }
  Picture decoded;
  Decode decode(bytes, name, maxPixels, error);
  const DecodeStatus status = StartsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}) ? decode.Png(decoded)
                              : StartsWith(bytes, {0xff, 0xd8, 0xff})                        ? decode.Jpeg(decoded)
                                                                                               : decode.Stb(decoded);
  if (status == DecodeStatus::kDecoded) picture = std::move(decoded);
  return status;
}

}  // namespace morvend::tool
