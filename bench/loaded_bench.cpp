// Whole calls in a busy host: K threads of the benchmark process kept busy
// (an editor rendering or running a filter) while Alg_Smear runs on the
// main thread, K = 0, half the cores and all cores; the library's own team
// against one thread, side by side, on the direct and the greyEdges path of
// the 800 x 800 three-channel speed scene. OpenCV's live wire on the same
// region and stroke, interleaved with the calls, gives the speed ratio to
// the peer.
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

#ifdef MORVEND_WITH_OPENCV
// The peer on the call's region: feature images, the map from the stroke's
// start and the contour to its end, as one stroke of an interactive session.
// Milliseconds; `points` gets the contour's length.
double TimedPeer(WholeCall& call, const SmearParams& params, size_t& points) {
  const int32_t side = LayoutFor(kRoi).image;
  const IntRect roi = ComputeRoi(params.strokeStart, params.strokeEnd, side, side);
  const cv::Mat whole(side, side, CV_8UC3, const_cast<uint8_t*>(call.image.Pixels().data()));
  const cv::Mat crop = whole(cv::Rect(roi.x0, roi.y0, roi.x1 - roi.x0, roi.y1 - roi.y0)).clone();
  const auto begin = std::chrono::steady_clock::now();
  cv::segmentation::IntelligentScissorsMB tool;
  tool.setEdgeFeatureCannyParameters(16, 100).setGradientMagnitudeMaxLimit(200);
  tool.applyImage(crop);
  tool.buildMap(cv::Point(params.strokeStart.x - roi.x0, params.strokeStart.y - roi.y0));
  std::vector<cv::Point> contour;
  tool.getContour(cv::Point(params.strokeEnd.x - roi.x0, params.strokeEnd.y - roi.y0), contour);
  const auto end = std::chrono::steady_clock::now();
  points = contour.size();
  return std::chrono::duration<double, std::milli>(end - begin).count();
}
#endif

// Each iteration makes, in turn, a direct call with the library's own team,
// one on one thread, and the same two with greyEdges (and, without load,
// one stroke of the peer), so that all meet the same load; the counters are
// the medians and their ratios (the iteration time is the set's).
void BM_LoadedCall(benchmark::State& state) {
  WholeCall& call = SpeedCall();
  const SmearParams direct = SpeedStroke(kRoi, false), grey = SpeedStroke(kRoi, true);
  const int64_t busy = state.range(0);
  BusyThreads load(busy);
  std::vector<double> directTeam, directOne, greyTeam, greyOne, peer;
  int32_t code = 0;
  size_t peerPoints = 2;
  for (auto _ : state) {
    directTeam.push_back(TimedCall(call, direct, false, code));
    directOne.push_back(TimedCall(call, direct, true, code));
    greyTeam.push_back(TimedCall(call, grey, false, code));
    greyOne.push_back(TimedCall(call, grey, true, code));
#ifdef MORVEND_WITH_OPENCV
    if (busy == 0) peer.push_back(TimedPeer(call, direct, peerPoints));
#endif
  }
  if (code != 0) state.SkipWithError(("result code " + std::to_string(code)).c_str());
  if (peerPoints < 2) state.SkipWithError("the peer found no contour");
  state.counters["direct_team_ms"] = Median(directTeam);
  state.counters["direct_one_ms"] = Median(directOne);
  state.counters["direct_team_over_one"] = Median(directTeam) / Median(directOne);
  state.counters["grey_team_ms"] = Median(greyTeam);
  state.counters["grey_one_ms"] = Median(greyOne);
  state.counters["grey_team_over_one"] = Median(greyTeam) / Median(greyOne);
  state.counters["grey_over_direct"] = Median(greyTeam) / Median(directTeam);
  if (!peer.empty()) {
    state.counters["peer_ms"] = Median(peer);
    state.counters["peer_over_direct"] = Median(peer) / Median(directTeam);
  }
}

void LoadCases(benchmark::internal::Benchmark* b) {
  const int64_t cores = std::max(1u, std::thread::hardware_concurrency());
  for (int64_t busy : {int64_t(0), cores / 2, cores}) b->Args({busy});
}
BENCHMARK(BM_LoadedCall)->ArgNames({"busy"})->Apply(LoadCases)->Iterations(41)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace morvend::bench
