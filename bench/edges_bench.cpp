// The edge-map stage on an 800 x 800 three-channel region: the whole stage
// (direct and grey-edges paths), the bilateral grid alone, the detector
// alone, and, when OpenCV's headers are available, a Gaussian blur, Canny
// and two Sobel passes of OpenCV on the same region for comparison.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "bench_support.h"
#include "edges/bilateral_grid.h"
#include "edges/edge_map.h"
#include "entry/byte_image.h"
#include "entry/host_interfaces.h"
#include "entry/smear_context.h"
#include "reference_host.h"
#include "zembor_edge.h"

#if __has_include(<opencv2/imgproc.hpp>)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
// Set only when the OpenCV header is found. The last benchmark sits behind the same macro, so the
// others build without OpenCV.
#define MORVEND_BENCH_OPENCV 1
#endif

namespace morvend {
namespace {

constexpr int32_t kSide = 800;
constexpr int32_t kChannels = 3;

// A photograph-like region: two shapes over a smooth gradient with a mild
// texture, blurred a little and with sensor noise.
host::MemoryImage Region() {
  host::MemoryImage image(kSide, kSide, kChannels);
  // The fixed seed, with one draw per channel in y, x, c order, gives the same pixels on every
  // run, so timings and edge counts stay comparable. Reordering the loops would change the region.
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 6.0);
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) {
      const bool disc = std::hypot(x - 420.0, y - 380.0) < 230.0;
      const bool box = x > 90 && x < 300 && y > 520 && y < 720;
      const double texture = 8 * std::sin(x * 0.21) * std::cos(y * 0.17);
      for (int32_t c = 0; c < kChannels; ++c) {
        double v = 70 + 0.08 * x + 30 * c + texture;
        if (disc) v = 160 - 25 * c;
        // The box is tested last and wins where the shapes overlap. Pixel (299, 521) is about 186
        // from the disc's centre, so it is in both and gets 40, 90, 140 before noise rather than
        // 160, 135, 110.
        if (box) v = 40 + 50 * c;
        // The clamp has to come before the cast, because converting a double outside 0 to 255 to
        // uint8_t is undefined.
        image.At(x, y, c) = uint8_t(std::clamp(v + noise(random), 0.0, 255.0));
      }
    }
  return image;
}

host::MemoryImage& SharedRegion() {
  // Built on first use and then kept, so the benchmarks in this process share one region and none
  // of them may alter its pixels.
  static host::MemoryImage image = Region();
  return image;
}

// Planar copies of the region's channels.
std::vector<std::vector<uint8_t>> Planes() {
  host::MemoryImage& image = SharedRegion();
  IntRect all{0, 0, kSide, kSide};
  std::vector<std::vector<uint8_t>> planes(kChannels, std::vector<uint8_t>(size_t(kSide) * kSide));
  for (int32_t c = 0; c < kChannels; ++c) image.ReadChannel(planes[size_t(c)].data(), c, &all, -1);
  return planes;
}

// Runs with the OpenMP team the benchmark argument asks for (0: default).
struct TeamSize {
  // The initialiser runs before the constructor body, so this holds the limit from before any
  // change, and the destructor can put it back for the next benchmark.
  int saved = omp_get_max_threads();
  explicit TeamSize(int64_t threads) {
    if (threads > 0) omp_set_num_threads(int(threads));
  }
  ~TeamSize() { omp_set_num_threads(saved); }
};

void EdgeStage(benchmark::State& state, bool greyEdges) {
  TeamSize team(state.range(0));
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  // CurrentHost is shared state that now points at locals of this function. It is reset at the
  // end, before they go out of scope.
  CurrentHost() = HostInterfaces{&SharedRegion(), &allocator, &converter};
  SmearContext context;
  StageImages images;
  context.roiRect = {0, 0, kSide, kSide};
  context.roiWidth = context.roiHeight = kSide;
  context.roiArea = kSide * kSide;
  context.channelCount = kChannels;
  context.allocator = &allocator;
  context.greyEdges = greyEdges;
  context.Ix_ImageEdgesDetect = Ix_ImageEdgesDetect;
  // One block holds the planes of all channels, sized 640000 by 3 here. The buffers are allocated
  // before the loop, so their allocation is not timed.
  AllocateImage(&allocator, images.channelPlanes, context.roiArea, kChannels);
  for (ByteImage* out : {&images.edgeMap, &images.edgeImageA, &images.edgeImageB})
    AllocateImage(&allocator, *out, kSide, kSide);
  for (auto _ : state) {
    if (!BuildEdgeMap(context, images)) state.SkipWithError("edge stage failed");
    benchmark::DoNotOptimize(images.edgeMap.Block());
  }
  // The images go back to the allocator they came from while it still exists.
  for (ByteImage* image :
       {&images.channelPlanes, &images.edgeMap, &images.edgeImageA, &images.edgeImageB})
    FreeImage(&allocator, *image);
  CurrentHost() = HostInterfaces{};
}

void BM_EdgeStageDirect(benchmark::State& state) { EdgeStage(state, false); }
void BM_EdgeStageGreyEdges(benchmark::State& state) { EdgeStage(state, true); }
BENCHMARK(BM_EdgeStageDirect)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdgeStageGreyEdges)->ArgName("threads")->Arg(1)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_BilateralGrid(benchmark::State& state) {
  TeamSize team(state.range(0));
  // Copies the second channel. A reference would dangle, since the vector returned by Planes()
  // dies at the end of this statement.
  const std::vector<uint8_t> grey = Planes()[1];
  FloatImage input(kSide, kSide), output;
  // Scales bytes to the range 0 to 1, so 51 becomes 0.2.
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) input.At(x, y) = grey[size_t(y) * kSide + size_t(x)] / 255.0f;
  for (auto _ : state) {
    BilateralFilter(input, 1.5f, 200.0f, output);
    benchmark::DoNotOptimize(output.values.data());
  }
}
BENCHMARK(BM_BilateralGrid)->ArgName("threads")->Arg(1)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond);

void RunDetector(benchmark::State& state, std::vector<std::vector<uint8_t>> planes) {
  std::vector<uint8_t*> pointers;
  // The pointers refer to the buffers of the by-value planes, which must not be resized while the
  // detector runs.
  for (auto& p : planes) pointers.push_back(p.data());
  std::vector<uint8_t> map(size_t(kSide) * kSide), a(map.size()), b(map.size());
  EdgeDetectParams params{0, 0.3, 0, 0.5, -1, -1, 0, 255, 25, 200};
  // Only the count passed on varies. The table holds three pointers either way, so both 1 and 3
  // stay within it.
  const int32_t channels = int32_t(state.range(0));
  for (auto _ : state) {
    if (Ix_ImageEdgesDetect(pointers.data(), channels, kSide, kSide, map.data(), a.data(), b.data(), 0,
                            nullptr, &params, false, 0) != 0)
      state.SkipWithError("detector failed");
    benchmark::DoNotOptimize(map.data());
  }
  // Counts the map left by the last iteration, outside the timed loop. A changed count shows that
  // the detector's output changed, not just its speed.
  state.counters["edgePixels"] = double(std::count(map.begin(), map.end(), 255));
}

void BM_Detector(benchmark::State& state) { RunDetector(state, Planes()); }
BENCHMARK(BM_Detector)->ArgName("channels")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

// The detector alone on the textured, noisy scene of the whole-call benchmark.
void BM_DetectorTextured(benchmark::State& state) {
  host::MemoryImage image = bench::SpeedScene(kSide, kSide, kChannels);
  IntRect all{0, 0, kSide, kSide};
  std::vector<std::vector<uint8_t>> planes(kChannels, std::vector<uint8_t>(size_t(kSide) * kSide));
  for (int32_t c = 0; c < kChannels; ++c) image.ReadChannel(planes[size_t(c)].data(), c, &all, -1);
  RunDetector(state, std::move(planes));
}
BENCHMARK(BM_DetectorTextured)->ArgName("channels")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

#ifdef MORVEND_BENCH_OPENCV
// Gaussian blur, Canny and the two Sobel passes, one thread.
void BM_OpenCvEdges(benchmark::State& state) {
  const int saved = cv::getNumThreads();
  cv::setNumThreads(1);
  std::vector<std::vector<uint8_t>> planes = Planes();
  std::vector<cv::Mat> channels;
  // These Mats wrap the plane buffers without copying, so planes must outlive them. The merge
  // below makes the interleaved copy that the loop reads.
  for (auto& p : planes) channels.emplace_back(kSide, kSide, CV_8UC1, p.data());
  cv::Mat region, blurred, edges, dx, dy;
  cv::merge(channels, region);
  for (auto _ : state) {
    cv::GaussianBlur(region, blurred, cv::Size(5, 5), 1.0);
    cv::Canny(blurred, edges, 50, 150);
    // Signed 16-bit output is needed because a 3 x 3 Sobel on bytes ranges from -1020 to 1020 (4 x
    // 255).
    cv::Sobel(blurred, dx, CV_16S, 1, 0);
    cv::Sobel(blurred, dy, CV_16S, 0, 1);
    benchmark::DoNotOptimize(edges.data);
  }
  cv::setNumThreads(saved);
}
BENCHMARK(BM_OpenCvEdges)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace morvend
