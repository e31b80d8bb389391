// Whole calls of Alg_Smear through Morvend.dll: ROI sizes 400, 800 and 1600,
// one and three channels, greyEdges off and on, an empty and a continued path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "bench_support.h"
#include "speed_strokes.h"

namespace morvend::bench {
namespace {

// Builds the scene for a size and channel count on first use and keeps it for the whole process,
// so cases differing only in grey or continued share one WholeCall and its allocator.
WholeCall& CallFor(int32_t roi, int32_t channels) {
  static std::map<std::pair<int32_t, int32_t>, std::unique_ptr<WholeCall>> calls;
  auto& slot = calls[{roi, channels}];
  if (!slot) {
    const int32_t side = LayoutFor(roi).image;
    slot = std::make_unique<WholeCall>(SpeedScene(side, side, channels));
  }
  return *slot;
}

void BM_AlgSmear(benchmark::State& state) {
  const int32_t roi = int32_t(state.range(0));
  const int32_t channels = int32_t(state.range(1));
  const bool grey = state.range(2) != 0;
  const bool continued = state.range(3) != 0;
  WholeCall& call = CallFor(roi, channels);
  const Layout layout = LayoutFor(roi);
  const SmearParams params = SpeedStroke(roi, grey);
  PathVector path;
  // At ROI 800 the disc's radius is 300 and the lead-in runs from -270 to -150. At ROI 400 it
  // would start at -195, outside the radius of 120, where OnTop has no real root.
  if (continued) {
    // A first stroke ending where the measured one starts.
    const SmearParams first = SpeedStroke(roi, grey, 120);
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
    // A fresh copy gives every iteration the same starting path; the copy is timed, but precedes
    // the heap peak's reset.
    PathVector input = path;
    call.allocator.ResetPeak();
    ResetHeapPeak();
    code = call.Call(params, input);
    // Bytes still live after the call are subtracted from the allocator's peak. The two peaks may
    // fall at different moments, so their sum can exceed the true joint peak.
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
