// Contour following on an 800 x 800 ROI whose edge map is dense, as the
// detector gives it for a textured scene: thin closed edge curves a few
// pixels apart everywhere, but a flat patch around the stroke's end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "contour/follow_contour.h"
#include "entry/byte_image.h"
#include "entry/smear_context.h"
#include "reference_host.h"

namespace morvend {
namespace {

constexpr int32_t kSize = 800;
constexpr IntPoint kStart{300, 400}, kEnd{500, 400};

// Zero crossings of a sum of waves with periods of 7 to 16 pixels; pixels
// within `flatHalfSize` (Chebyshev) of the stroke's end carry no edge.
std::vector<uint8_t> TexturedEdgeMap(int32_t flatHalfSize) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Wave {
    double kx, ky, phase;
  };
  std::vector<Wave> waves;
  for (int32_t i = 0; i < 6; ++i) {
    const double angle = unit(random) * 6.283185307, period = 7.0 + 9.0 * unit(random);
    waves.push_back({std::cos(angle) * 6.283185307 / period,
                     std::sin(angle) * 6.283185307 / period, unit(random) * 6.283185307});
  }
  std::vector<double> field(size_t(kSize) * kSize);
  for (int32_t y = 0; y < kSize; ++y)
    for (int32_t x = 0; x < kSize; ++x) {
      double v = 0;
      for (const Wave& w : waves) v += std::sin(w.kx * x + w.ky * y + w.phase);
      field[size_t(y) * kSize + size_t(x)] = v;
    }
  std::vector<uint8_t> edges(field.size(), 0);
  for (int32_t y = 0; y + 1 < kSize; ++y)
    for (int32_t x = 0; x + 1 < kSize; ++x) {
      const size_t i = size_t(y) * kSize + size_t(x);
      const bool crossing = (field[i] > 0) != (field[i + 1] > 0) ||
                            (field[i] > 0) != (field[i + kSize] > 0);
      const bool flat = std::abs(x - kEnd.x) <= flatHalfSize && std::abs(y - kEnd.y) <= flatHalfSize;
      if (crossing && !flat) edges[i] = 255;
    }
  return edges;
}

void FollowOnTexture(benchmark::State& state, int32_t flatHalfSize, int32_t expectedCode) {
  const std::vector<uint8_t> detected = TexturedEdgeMap(flatHalfSize);
  host::CountingAllocator allocator;
  SmearContext context;
  ByteImage edgeMap;
  context.allocator = &allocator;
  context.roiWidth = context.roiHeight = kSize;
  context.roiArea = kSize * kSize;
  context.windowMode = 10;
  context.roiStrokeStart = kStart;
  context.roiStrokeEnd = kEnd;
  if (!AllocateImage(&allocator, edgeMap, kSize, kSize)) {
    state.SkipWithError("edge map");
    return;
  }
  size_t points = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(edgeMap.Block(), detected.data(), detected.size());
    state.ResumeTiming();
    const auto [code, contour] = FollowContour(context, edgeMap);
    benchmark::DoNotOptimize(contour.region.labels.Block());
    if (code != expectedCode) {
      state.SkipWithError("unexpected result code");
      break;
    }
    points = ContourPixelCount(contour);
  }
  FreeImage(&allocator, edgeMap);
  size_t set = 0;
  for (uint8_t v : detected) set += v != 0;
  state.counters["edgeShare"] = double(set) / double(detected.size());
  state.counters["contourPoints"] = double(points);
}

// No region reaches the end's window: three attempts, two dilations.
void BM_FollowContour_ThreeAttemptsNone(benchmark::State& state) { FollowOnTexture(state, 12, 4); }
// The twice-dilated map reaches the end's window: chosen on the third attempt.
void BM_FollowContour_ChosenOnThirdAttempt(benchmark::State& state) {
  FollowOnTexture(state, 11, 0);
}
// Edges right up to the end: chosen on the first attempt.
void BM_FollowContour_FirstAttempt(benchmark::State& state) { FollowOnTexture(state, -1, 0); }

BENCHMARK(BM_FollowContour_ThreeAttemptsNone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowContour_ChosenOnThirdAttempt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FollowContour_FirstAttempt)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvend
