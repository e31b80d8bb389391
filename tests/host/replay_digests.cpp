// Whole calls on textured scenes, chained as an editor chains strokes, each
// printed with its result code and a digest of its chain's bytes: run with
// two module folders (a build and the one before it) and compare the
// outputs, on any platform, the 32-bit Windows build under Wine included.
//
//   morvend_replay_digests MODULE_FOLDER
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "reference_host.h"
#include "support/scenes.h"

namespace {

using namespace morvend;

// A disc on a textured, noisy ground, as the speed benchmarks draw it.
host::MemoryImage Scene(int32_t side, int32_t channels, uint32_t seed) {
  const double c = side / 2.0, r = side * 0.3;
  host::MemoryImage image =
      test::DrawScene(side, side, channels, test::Disc(c, c, r), {150, 140, 120}, {90, 80, 100}, 2);
  test::AddTexture(image, 20, 9);
  test::GaussianBlur(image, 1.0);
  test::AddNoise(image, 8, seed);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s MODULE_FOLDER\n", argv[0]);
    return 2;
  }
  host::SmearLibrary library;
  if (!library.Load(argv[1])) {
    std::fprintf(stderr, "cannot load Morvend.dll from %s\n", argv[1]);
    return 1;
  }
  for (const int32_t side : {300, 500, 900}) {
    for (const int32_t channels : {1, 3}) {
      host::MemoryImage image = Scene(side, channels, uint32_t(side + channels));
      host::CountingAllocator allocator;
      host::ChannelConverter converter;
      HostServices services{&image, &allocator, nullptr, &converter};
      for (const uint8_t grey : {0, 1}) {
        // Eight strokes round the disc, each from the path's end, the last
        // one closing it; and one far off the disc.
        const double c = side / 2.0, r = side * 0.3;
        const auto at = [&](int32_t k) {
          const double a = 6.283185307179586 * k / 8.0;
          return IntPoint{int32_t(std::lround(c + r * std::cos(a))), int32_t(std::lround(c + r * std::sin(a)))};
        };
        std::vector<Point2d> chain;
        for (int32_t k = 0; k <= 8; ++k) {
          const IntPoint start = chain.empty() ? at(k) : IntPoint{int32_t(std::floor(chain.back().x)),
                                                                 int32_t(std::floor(chain.back().y))};
          const IntPoint end = k == 8 ? IntPoint{side / 20, side / 20} : at(k + 1);
          SmearParams params{start, end, grey, 0, 0, uint8_t(k == 7), 6, 10};
          PathVector path = host::NodesFromChain(chain);
          host::HostResult result;
          const int32_t code = library.AlgSmear()(&services, &params, &path, &result.holder);
          if (code == kMorvendOk) result.Commit();
          std::printf("side %d channels %d grey %d stroke %d: code %d points %zu digest %016llx\n", side,
                      channels, int(grey), k, code, result.chain.size(),
                      static_cast<unsigned long long>(host::ChainDigest(result.chain)));
          if (code == kMorvendOk) chain = result.chain;
        }
      }
    }
  }
  return 0;
}
