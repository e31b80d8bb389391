// libFuzzer target: the image decoding that the tool runs on every file it
// is given and the page on every upload (PNG, JPEG, BMP, TGA through stb),
// then what is done with a decoded picture: it is served again as PNG, and
// the pen reads it channel by channel through the reference host. A broken
// promise aborts; the sanitizers do the rest.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "image_io.h"
#include "reference_host.h"

namespace morvend::fuzz {
namespace {

// Large enough for every header shape, small enough for the fuzzer's memory:
// a claim beyond it is refused as too large before any pixel is decoded.
constexpr int64_t kMaxFuzzPixels = int64_t(1) << 18;

void Require(bool promise, const char* what) {
  if (promise) return;
  std::fprintf(stderr, "image fuzzer: %s\n", what);
  std::abort();
}

void CheckDecoded(const tool::Picture& p) {
  Require(p.width > 0 && p.height > 0 && int64_t(p.width) * p.height <= kMaxFuzzPixels, "size out of bounds");
  Require(p.channels == 1 || p.channels == 3, "not grey or RGB");
  Require(p.pixels.size() == size_t(p.width) * size_t(p.height) * size_t(p.channels), "pixel count");
}

}  // namespace
}  // namespace morvend::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace morvend;
  using namespace morvend::fuzz;
  const std::vector<uint8_t> bytes(data, data + size);
  tool::Picture picture;
  std::string error;
  const tool::DecodeStatus status = tool::DecodePicture(bytes, "input", picture, error, kMaxFuzzPixels);
  if (status != tool::DecodeStatus::kDecoded) {
    Require(!error.empty(), "a refusal without a reason");
    return 0;
  }
  CheckDecoded(picture);

  // Served again as PNG (GET /api/image), it must decode to the same pixels.
  const std::vector<uint8_t> png = tool::PngBytes(picture);
  tool::Picture again;
  Require(tool::DecodePicture(png, "again", again, error, kMaxFuzzPixels) == tool::DecodeStatus::kDecoded,
          "its own PNG does not decode");
  Require(again.width == picture.width && again.height == picture.height && again.channels == picture.channels &&
              again.pixels == picture.pixels,
          "the PNG round trip changed the picture");

  // Read as the pen reads it: every channel of the whole image, and of a
  // region round its middle.
  host::MemoryImage image(picture.width, picture.height, picture.channels, picture.pixels);
  IntRect whole{0, 0, picture.width, picture.height};
  IntRect middle{picture.width / 4, picture.height / 4, picture.width - picture.width / 4,
                 picture.height - picture.height / 4};
  for (IntRect* region : {&whole, &middle}) {
    if (region->x0 >= region->x1 || region->y0 >= region->y1) continue;
    std::vector<uint8_t> plane(size_t(region->x1 - region->x0) * size_t(region->y1 - region->y0));
    for (int32_t c = 0; c < picture.channels; ++c) {
      Require(image.ReadChannel(plane.data(), c, region, -1), "a channel read failed");
      Require(plane[0] == picture.pixels[(size_t(region->y0) * size_t(picture.width) + size_t(region->x0)) *
                                             size_t(picture.channels) + size_t(c)],
              "the channel read the wrong pixel");
    }
  }
  return 0;
}
