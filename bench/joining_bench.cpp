// The path rasteriser over curves of growing length (time per chain pixel
// should stay flat) and the joining stage on a long path.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "entry/path_library.h"
#include "joining/join_path.h"
#include "strevolin.h"

namespace {

// A wavy path of `segments` segments, each about `span` pixels long.
PathVector WavyPath(int segments, double span) {
  PathVector nodes;
  for (int i = 0; i <= segments; ++i) {
    const double x = 10 + span * i, y = 500 + (i % 2 ? span / 3 : -span / 3);
    nodes.push_back(PathNode{{x - span / 3, y + span / 4}, {x, y}, {x + span / 3, y - span / 4}, 0});
  }
  return nodes;
}

void BM_Strevolin(benchmark::State& state) {
  PathVector nodes = WavyPath(int(state.range(0)), 100.0);
  size_t pixels = 0;
  for (auto _ : state) {
    std::vector<IntPoint> chain;
    benchmark::DoNotOptimize(Strevolin(&nodes, morvend::CallerHolder(chain)));
    pixels = chain.size();
  }
  state.counters["pixels"] = double(pixels);
  state.counters["ns/pixel"] = benchmark::Counter(double(pixels) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Strevolin)->Arg(1)->Arg(10)->Arg(100)->Arg(1000);

// A 1000-node path after a 300-pixel stroke: the tail is a few nodes.
void BM_JoinExistingPath(benchmark::State& state) {
  PathVector path = WavyPath(1000, 40.0);
  morvend::SmearContext context;
  context.strokeFilePath = "joining_bench Recording Info.dat";
  {
    std::ofstream out(context.strokeFilePath, std::ios::binary);
    const unsigned char record[16] = {0, 0, 0, 0, 0, 0, 0, 0, 44, 1, 0, 0, 0, 0, 0, 0};  // (0,0)-(300,0)
    out.write(reinterpret_cast<const char*>(record), sizeof record);
  }
  context.pathVector = &path;
  context.roiRect = {39000, 0, 40100, 1100};
  context.Strevolin = Strevolin;
  std::vector<IntPoint> joinPoints;
  for (auto _ : state) benchmark::DoNotOptimize(joinPoints = morvend::JoinExistingPath(context).value);
  state.counters["joinPoints"] = double(joinPoints.size());
  std::remove(context.strokeFilePath.c_str());
}
BENCHMARK(BM_JoinExistingPath);

}  // namespace
