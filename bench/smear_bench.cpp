// Whole calls of Alg_Smear through Morvend.dll: ROI sizes 400, 800 and 1600,
// one and three channels, greyEdges off and on, an empty and a continued path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "bench_support.h"

namespace morvend::bench {
namespace {

struct Layout {
  int32_t image;   // image side
  int32_t stroke;  // stroke length along the disc's top
};

// ROI side 400 (clamped by the image), 800 (minimum reach) and 1600.
Layout LayoutFor(int32_t roi) {
  if (roi == 400) return {400, 150};
  if (roi == 800) return {1000, 300};
  return {1800, 800};
}

WholeCall& CallFor(int32_t roi, int32_t channels) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<WholeCall>> calls;
  auto& slot = calls[{roi, channels}];
  if (!slot) {
    const int32_t side = LayoutFor(roi).image;
    slot = std::make_unique<WholeCall>(SpeedScene(side, side, channels));
  }
  return *slot;
}

IntPoint OnTop(int32_t side, double dx) {
  const double cx = side / 2.0, cy = side / 2.0 + side * 0.3, r = side * 0.3;
  return {int32_t(std::lround(cx + dx)), int32_t(std::lround(cy - std::sqrt(r * r - dx * dx)))};
}

void BM_AlgSmear(benchmark::State& state) {
  const int32_t roi = int32_t(state.range(0));
  const int32_t channels = int32_t(state.range(1));
  const bool grey = state.range(2) != 0;
  const bool continued = state.range(3) != 0;
  WholeCall& call = CallFor(roi, channels);
  const Layout layout = LayoutFor(roi);
  const double half = layout.stroke / 2.0;

  SmearParams params{OnTop(layout.image, -half), OnTop(layout.image, half), uint8_t(grey), 0, 0, 0, 6, 10};
  PathVector path;
  if (continued) {
    // A first stroke ending where the measured one starts.
    SmearParams first{OnTop(layout.image, -half - 120), OnTop(layout.image, -half), uint8_t(grey), 0, 0, 0, 6, 10};
    std::vector<Point2d> chain;
    PathVector none;
    if (call.Call(first, none, &chain) != 0) {
      state.SkipWithError("the first stroke failed");
      return;
    }
    path = host::NodesFromChain(chain);
  }
  int32_t code = 0;
  uint64_t peak = 0;
  for (auto _ : state) {
    PathVector input = path;
    call.allocator.ResetPeak();
    ResetHeapPeak();
    code = call.Call(params, input);
    peak = std::max<uint64_t>(peak, call.allocator.PeakBytes() - call.allocator.LiveBytes() + HeapPeakBytes());
  }
  if (code != 0) state.SkipWithError(("result code " + std::to_string(code)).c_str());
  const double area = double(std::min(roi, layout.image)) * double(std::min(roi, layout.image));
  state.counters["peak_bytes"] = double(peak);
  state.counters["bytes_per_roi_px"] = double(peak) / area;
}

BENCHMARK(BM_AlgSmear)
    ->ArgNames({"roi", "channels", "grey", "continued"})
    ->ArgsProduct({{400, 800, 1600}, {1, 3}, {0, 1}, {0}})
    ->Args({800, 3, 0, 1})
    ->Args({800, 1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace morvend::bench
