// Curve fitting of a route like the shortest-path stage delivers: 4-connected
// pixel steps along a smooth wandering curve with a few sharp corners.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fitting/fit_curve.h"

namespace {

std::vector<Point2d> CrackRoute(size_t count) {
  // Legs of about 250 steps; the heading jumps between legs (the corners)
  // and swings gently within each.
  const double headings[] = {0.0, 1.4, 0.5, -0.9, 0.3, 1.9, 0.8, -0.4, 0.6};
  std::vector<Point2d> chain{{100.0, 100.0}};
  int32_t px = 100, py = 100;
  double x = 100.5, y = 100.5, s = 0.0;
  while (chain.size() < count) {
    const size_t leg = size_t(s / 250.0) % std::size(headings);
    const double heading = headings[leg] + 0.35 * std::sin(s / 30.0);
    x += 0.25 * std::cos(heading);
    y += 0.25 * std::sin(heading);
    s += 0.25;
    const int32_t tx = int32_t(std::floor(x)), ty = int32_t(std::floor(y));
    while ((px != tx || py != ty) && chain.size() < count) {
      if (std::abs(tx - px) >= std::abs(ty - py)) px += tx > px ? 1 : -1;
      else py += ty > py ? 1 : -1;
      chain.push_back({double(px), double(py)});
    }
  }
  return chain;
}

void BM_FitCrackRoute(benchmark::State& state) {
  const std::vector<Point2d> chain = CrackRoute(size_t(state.range(0)));
  const double tolerance = double(state.range(1)) / 2.0;
  const uint8_t singlePiece = uint8_t(state.range(2));
  std::vector<Point2d> output;
  for (auto _ : state) {
    output = morvend::FitCurve(chain, singlePiece, tolerance, 6).value;
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.counters["segments"] = double((output.size() - 1) / 3);
}
// chain points, twice the tolerance (editors pass 10), single piece
BENCHMARK(BM_FitCrackRoute)
    ->Args({2000, 10, 0})
    ->Args({2000, 2, 0})
    ->Args({2000, 10, 1})
    ->Args({500, 10, 0})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
