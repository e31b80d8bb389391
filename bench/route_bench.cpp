// Crack graph build and shortest-path search, whole and as the pipeline runs
// it (corners linked as the search reaches them), on a contour region of about
// 20,000 pixels (a ring of radius 295 to 305.6) in an 800x800 ROI, and on a
// region that fills a 512 x 512 ROI (texture joined to the outline, as on
// photographs), in the order region growth lists its pixels.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "entry/byte_image.h"
#include "reference_host.h"
#include "route/lattice_search.h"
#include "route/path_search.h"
#include "route/shortest_path.h"

namespace morvend {
namespace {

// The reference host's allocator, keeping no freed blocks (large blocks
// then come fresh from the system at every call, so each call also pays
// the first touch of its pages) or keeping them, as an editor's does.
struct Hosts {
  Hosts() { fresh.SetKeepLimit(0); }
  host::CountingAllocator fresh, pool;
};

struct RingScene {
  explicit RingScene(bool full) : kSize(full ? 512 : 800) { Draw(full); }
  const int32_t kSize;
  Hosts hosts;
  host::CountingAllocator allocator;  // the scene's own images
  ScopedByteImage edgeA{&allocator}, edgeB{&allocator}, mask{&allocator};
  std::vector<Point2d> contour;
  IntRect roi{100, 100, 100 + kSize, 100 + kSize};
  Point2d start{kSize / 2.0 - 300, kSize / 2.0}, end{kSize / 2.0 + 300, kSize / 2.0};

  void Draw(bool full) {
    const double c = kSize / 2.0, r0 = full ? 200 : 300;
    if (full) start = {c - r0, c}, end = {c + r0, c};
    edgeA.Allocate(kSize, kSize);
    edgeB.Allocate(kSize, kSize);
    mask.Allocate(kSize, kSize);
    std::memset(mask.get().Block(), 0, size_t(kSize) * kSize);
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        const double dx = x + 0.5 - c, dy = y + 0.5 - c, r = std::hypot(dx, dy);
        const double texture = full ? 40 + 30 * std::sin(x * 0.7) * std::cos(y * 0.9) : 0;
        const double response = texture + 180 * std::exp(-(r - r0) * (r - r0) / 8);
        edgeA.get().At(x, y) = uint8_t(std::fabs(dy) / r * response);
        edgeB.get().At(x, y) = uint8_t(std::fabs(dx) / r * response);
        if (!full && r >= 295 && r < 305.6) contour.push_back({double(x), double(y)});
      }
    if (full) GrowthOrder();
  }

  // Every pixel, in the order a depth-first growth from the centre lists them.
  void GrowthOrder() {
    std::vector<uint8_t> seen(size_t(kSize) * kSize, 0);
    std::vector<std::pair<int32_t, int32_t>> stack{{kSize / 2, kSize / 2}};
    seen[size_t(kSize / 2) * kSize + kSize / 2] = 1;
    while (!stack.empty()) {
      const auto [x, y] = stack.back();
      stack.pop_back();
      contour.push_back({double(x), double(y)});
      for (const auto& [nx, ny] : {std::pair{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}}) {
        if (nx < 0 || ny < 0 || nx >= kSize || ny >= kSize || seen[size_t(ny) * kSize + nx]) continue;
        seen[size_t(ny) * kSize + nx] = 1;
        stack.push_back({nx, ny});
      }
    }
  }
};

// Argument 1 of each case: 0 the ring, 1 the full region.
RingScene& Scene(const benchmark::State& state) {
  static RingScene ring(false), full(true);
  return state.range(1) == 0 ? ring : full;
}

HostAllocator* HostOf(RingScene& s, const benchmark::State& state) {
  return state.range(0) == 0 ? &s.hosts.fresh : &s.hosts.pool;
}

void Start(RingScene& s, PathSearch& search, HostAllocator* host) {
  DescribeSearch(search, s.contour, s.roi, s.start, s.end, s.edgeA.get(), s.edgeB.get(),
                 s.mask.get());
  CreateNodeTable(search, host);
}

void BM_RouteGraphAndSearch(benchmark::State& state) {
  RingScene& s = Scene(state);
  std::vector<Point2d> route;
  for (auto _ : state) {
    PathSearch search;
    Start(s, search, HostOf(s, state));
    if (RunSearch(search, route) != 0) state.SkipWithError("no route");
    FreeNodeTable(search);
  }
  state.counters["contourPixels"] = double(s.contour.size());
  state.counters["routeCorners"] = double(route.size());
}
// Argument 0: a host that keeps no freed blocks, or one that does;
// argument 1: the ring or the full region.
void HostCases(benchmark::internal::Benchmark* b) {
  for (int64_t region : {0, 1})
    for (int64_t host : {0, 1}) b->Args({host, region});
  b->ArgNames({"pool", "full"});
}
BENCHMARK(BM_RouteGraphAndSearch)->Apply(HostCases)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The search the pipeline runs: corners linked as it reaches them.
void BM_RouteLatticeSearch(benchmark::State& state) {
  RingScene& s = Scene(state);
  std::vector<Point2d> route;
  for (auto _ : state) {
    PathSearch search;
    DescribeSearch(search, s.contour, s.roi, s.start, s.end, s.edgeA.get(), s.edgeB.get(), s.mask.get());
    TakeAllocator(search, HostOf(s, state));
    if (SearchLattice(search, route) != 0) state.SkipWithError("no route");
  }
  state.counters["contourPixels"] = double(s.contour.size());
  state.counters["routeCorners"] = double(route.size());
}
BENCHMARK(BM_RouteLatticeSearch)->Apply(HostCases)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RouteBuildGraph(benchmark::State& state) {
  RingScene& s = Scene(state);
  int32_t nodes = 0;
  for (auto _ : state) {
    PathSearch search;
    Start(s, search, HostOf(s, state));
    if (BuildGraph(search) != 0) state.SkipWithError("build failed");
    nodes = search.nodes->count;
    FreeNodeTable(search);
  }
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(double(nodes) * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RouteBuildGraph)->Apply(HostCases)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RouteFindPath(benchmark::State& state) {
  RingScene& s = Scene(state);
  PathSearch search;
  Start(s, search, &s.hosts.pool);
  BuildGraph(search);
  std::vector<Point2d> route;
  for (auto _ : state) benchmark::DoNotOptimize(FindPath(search, route));
  FreeNodeTable(search);
}
BENCHMARK(BM_RouteFindPath)->Args({1, 0})->Args({1, 1})->ArgNames({"pool", "full"})->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace morvend
