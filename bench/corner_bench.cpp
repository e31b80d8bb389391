// Corner detection on crack routes (4-connected unit steps around a disc) of
// 400 to 3,200 points, for windows from the editors' 6 to INT32_MAX, which a
// host may pass: the cost should grow with the route's length times the
// window, the window capped at the route's length.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fitting/corner_detector.h"
#include "fitting/fit_process_state.h"

namespace morvend {
namespace {

// Three quarters of a disc's boundary as unit lattice steps, `count` points.
std::vector<Point2d> CrackRoute(int32_t count) {
  const double radius = count / 6.0;  // a quarter takes about 2r steps
  std::vector<Point2d> route{{std::round(radius), 0.0}};
  for (double a = 0.0; int32_t(route.size()) < count; a += 0.1 / radius) {
    const Point2d target{std::round(radius * std::cos(a)), std::round(radius * std::sin(a))};
    while ((route.back().x != target.x || route.back().y != target.y) && int32_t(route.size()) < count) {
      Point2d next = route.back();
      if (next.x != target.x) next.x += next.x < target.x ? 1 : -1;
      else next.y += next.y < target.y ? 1 : -1;
      route.push_back(next);
    }
  }
  return route;
}

void BM_DetectCorners(benchmark::State& state) {
  const std::vector<Point2d> route = CrackRoute(int32_t(state.range(0)));
  const int32_t window = int32_t(state.range(1));
  FitEpsilon = 1e-7;
  CornerDetector detector;
  size_t corners = 0;
  for (auto _ : state) corners = DetectCorners(detector, route, window).size();
  state.counters["corners"] = double(corners);
}
BENCHMARK(BM_DetectCorners)
    ->ArgNames({"points", "window"})
    ->ArgsProduct({{400, 1600}, {6, 60, 600, INT32_MAX}})
    ->Args({800, INT32_MAX})
    ->Args({3200, 600})
    ->Args({3200, INT32_MAX})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvend
