// Whole calls in a busy host: K threads of the benchmark process kept busy
// (an editor rendering or running a filter) while Alg_Smear runs on the
// main thread, K = 0, half the cores and all cores; the library's own team
// against one thread, side by side, on the direct and the greyEdges path of
// the 800 x 800 three-channel speed scene. OpenCV's live wire on the same
// region and stroke, in the same run, gives the speed ratio to the peer.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "entry/smear_context.h"
#include "speed_strokes.h"

#ifdef MORVEND_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#endif

namespace morvend::bench {
namespace {

constexpr int32_t kRoi = 800;

WholeCall& SpeedCall() {
  static WholeCall call(SpeedScene(LayoutFor(kRoi).image, LayoutFor(kRoi).image, 3));
  return call;
}

// Threads that compute until destroyed, each on its own small working set.
class BusyThreads {
 public:
  explicit BusyThreads(int64_t count) {
    for (int64_t i = 0; i < count; ++i) threads_.emplace_back([this, i] { Work(double(i)); });
  }
  ~BusyThreads() {
    stop_ = true;
    for (std::thread& t : threads_) t.join();
  }

 private:
  void Work(double seed) {
    std::vector<double> buffer(4096, seed);
    size_t i = 0;
    while (!stop_.load(std::memory_order_relaxed)) {
      for (int k = 0; k < 4096; ++k, ++i) buffer[i % buffer.size()] = buffer[(i * 7) % buffer.size()] * 0.999 + 1.0;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  std::atomic<bool> stop_{false};
  std::vector<std::thread> threads_;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// Milliseconds of one call; with `oneThread` the calling thread's OpenMP
// limit is 1 for the call, as a host would set it.
double TimedCall(WholeCall& call, const SmearParams& params, bool oneThread, int32_t& code) {
  const int saved = omp_get_max_threads();
  if (oneThread) omp_set_num_threads(1);
  PathVector path;
  const auto begin = std::chrono::steady_clock::now();
  code = std::max(code, call.Call(params, path));
  const auto end = std::chrono::steady_clock::now();
  omp_set_num_threads(saved);
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

// Each iteration makes one call with the library's own team and one on one
// thread, in turn, so that both meet the same load; the counters are the
// medians of both and their ratio (the iteration time is the pair's).
void BM_LoadedCall(benchmark::State& state) {
  const bool grey = state.range(0) != 0;
  WholeCall& call = SpeedCall();
  const SmearParams params = SpeedStroke(kRoi, grey);
  BusyThreads load(state.range(1));
  std::vector<double> team, single;
  int32_t code = 0;
  for (auto _ : state) {
    team.push_back(TimedCall(call, params, false, code));
    single.push_back(TimedCall(call, params, true, code));
  }
  if (code != 0) state.SkipWithError(("result code " + std::to_string(code)).c_str());
  state.counters["team_ms"] = Median(team);
  state.counters["one_thread_ms"] = Median(single);
  state.counters["team_over_one"] = Median(team) / Median(single);
}

void LoadCases(benchmark::internal::Benchmark* b) {
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  for (int64_t grey : {0, 1})
    for (int64_t busy : {int64_t(0), cores / 2, cores}) b->Args({grey, busy});
}
BENCHMARK(BM_LoadedCall)
    ->ArgNames({"grey", "busy"})
    ->Apply(LoadCases)
    ->Iterations(41)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef MORVEND_WITH_OPENCV
// The peer on the call's region: feature images, the map from the stroke's
// start and the contour to its end, as one stroke of an interactive session.
void BM_PeerLiveWire(benchmark::State& state) {
  WholeCall& call = SpeedCall();
  const SmearParams params = SpeedStroke(kRoi, false);
  const int32_t side = LayoutFor(kRoi).image;
  const IntRect roi = ComputeRoi(params.strokeStart, params.strokeEnd, side, side);
  cv::Mat whole(side, side, CV_8UC3, const_cast<uint8_t*>(call.image.Pixels().data()));
  const cv::Mat crop = whole(cv::Rect(roi.x0, roi.y0, roi.x1 - roi.x0, roi.y1 - roi.y0)).clone();
  size_t points = 0;
  for (auto _ : state) {
    cv::segmentation::IntelligentScissorsMB tool;
    tool.setEdgeFeatureCannyParameters(16, 100).setGradientMagnitudeMaxLimit(200);
    tool.applyImage(crop);
    tool.buildMap(cv::Point(params.strokeStart.x - roi.x0, params.strokeStart.y - roi.y0));
    std::vector<cv::Point> contour;
    tool.getContour(cv::Point(params.strokeEnd.x - roi.x0, params.strokeEnd.y - roi.y0), contour);
    points = contour.size();
  }
  if (points < 2) state.SkipWithError("no contour");
  state.counters["roi_side"] = double(roi.x1 - roi.x0);
}
BENCHMARK(BM_PeerLiveWire)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
}  // namespace morvend::bench
