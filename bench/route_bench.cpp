// Crack graph build and shortest-path search on a contour region of about
// 20,000 pixels (a ring of radius 295 to 305.6) in an 800x800 ROI.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "entry/byte_image.h"
#include "route/path_search.h"
#include "route/shortest_path.h"

namespace morvend {
namespace {

// The host's allocator as the C heap: large blocks come fresh from the
// system at every call, so each call also pays the first touch of its pages.
struct HeapAllocator final : HostAllocator {
  void* Allocate(uint32_t bytes) override { return std::malloc(bytes); }
  void Free(void* block) override { std::free(block); }
};

// A host that keeps freed blocks for the next request of the same size, as
// an editor's buffer pool does: the pages stay mapped between calls.
struct PoolAllocator final : HostAllocator {
  std::map<void*, uint32_t> live;
  std::multimap<uint32_t, void*> spare;
  void* Allocate(uint32_t bytes) override {
    void* block = nullptr;
    if (auto it = spare.find(bytes); it != spare.end()) {
      block = it->second;
      spare.erase(it);
    } else {
      block = std::malloc(bytes);
    }
    if (block != nullptr) live[block] = bytes;
    return block;
  }
  void Free(void* block) override {
    auto it = live.find(block);
    spare.emplace(it->second, block);
    live.erase(it);
  }
  ~PoolAllocator() {
    for (auto& [bytes, block] : spare) std::free(block);
  }
};

struct RingScene {
  static constexpr int32_t kSize = 800;
  HeapAllocator heap;
  PoolAllocator pool;
  HeapAllocator& allocator = heap;  // the scene's own images
  ScopedByteImage edgeA{&allocator}, edgeB{&allocator}, mask{&allocator};
  std::vector<Point2d> contour;
  IntRect roi{100, 100, 100 + kSize, 100 + kSize};
  Point2d start{400 - 300, 400}, end{400 + 300, 400};

  RingScene() {
    edgeA.Allocate(kSize, kSize);
    edgeB.Allocate(kSize, kSize);
    mask.Allocate(kSize, kSize);
    std::memset(mask.get().Block(), 0, size_t(kSize) * kSize);
    for (int32_t y = 0; y < kSize; ++y)
      for (int32_t x = 0; x < kSize; ++x) {
        const double dx = x + 0.5 - 400, dy = y + 0.5 - 400, r = std::hypot(dx, dy);
        const double response = 220 * std::exp(-(r - 300) * (r - 300) / 8);
        edgeA.get().At(x, y) = uint8_t(std::fabs(dy) / r * response);
        edgeB.get().At(x, y) = uint8_t(std::fabs(dx) / r * response);
        if (r >= 295 && r < 305.6) contour.push_back({double(x), double(y)});
      }
  }
};

RingScene& Scene() {
  static RingScene scene;
  return scene;
}

HostAllocator* HostOf(RingScene& s, const benchmark::State& state) {
  return state.range(0) == 0 ? static_cast<HostAllocator*>(&s.heap) : &s.pool;
}

void Start(RingScene& s, PathSearch& search, HostAllocator* host) {
  DescribeSearch(search, s.contour, s.roi, s.start, s.end, s.edgeA.get(), s.edgeB.get(),
                 s.mask.get());
  CreateNodeTable(search, host);
}

void BM_RouteGraphAndSearch(benchmark::State& state) {
  RingScene& s = Scene();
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
// Argument 0: the C heap; 1: a pooling host.
BENCHMARK(BM_RouteGraphAndSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RouteBuildGraph(benchmark::State& state) {
  RingScene& s = Scene();
  int32_t nodes = 0;
  for (auto _ : state) {
    PathSearch search;
    Start(s, search, HostOf(s, state));
    if (BuildGraph(search) != 0) state.SkipWithError("build failed");
    nodes = search.nodes->count;
    FreeNodeTable(search);
  }
  state.counters["nodes"] = nodes;
}
BENCHMARK(BM_RouteBuildGraph)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RouteFindPath(benchmark::State& state) {
  RingScene& s = Scene();
  PathSearch search;
  Start(s, search, &s.pool);
  BuildGraph(search);
  std::vector<Point2d> route;
  for (auto _ : state) benchmark::DoNotOptimize(FindPath(search, route));
  FreeNodeTable(search);
}
BENCHMARK(BM_RouteFindPath)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace morvend
