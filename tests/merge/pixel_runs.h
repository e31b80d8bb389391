// Straight runs of pixels, for drawing rasters and routes in tests.
#ifndef MORVEND_TESTS_MERGE_PIXEL_RUNS_H
#define MORVEND_TESTS_MERGE_PIXEL_RUNS_H

#include <initializer_list>
#include <vector>

#include "morvend.h"

namespace morvend::test {

// From `from` to `to`, both included, along one axis (either way).
inline std::vector<IntPoint> Run(IntPoint from, IntPoint to) {
  const int dx = (to.x > from.x) - (to.x < from.x), dy = (to.y > from.y) - (to.y < from.y);
  std::vector<IntPoint> run{from};
  for (IntPoint p = from; p.x != to.x || p.y != to.y;) {
    p = {p.x + dx, p.y + dy};
    run.push_back(p);
  }
  return run;
}
inline std::vector<IntPoint> Row(int x0, int x1, int y) { return Run({x0, y}, {x1, y}); }
inline std::vector<IntPoint> Column(int x, int y0, int y1) { return Run({x, y0}, {x, y1}); }

inline std::vector<IntPoint> Joined(std::initializer_list<std::vector<IntPoint>> pieces) {
  std::vector<IntPoint> all;
  for (const auto& piece : pieces) all.insert(all.end(), piece.begin(), piece.end());
  return all;
}

inline std::vector<Point2d> AsPoints(const std::vector<IntPoint>& pixels) {
  std::vector<Point2d> points;
  for (const IntPoint& p : pixels) points.push_back({double(p.x), double(p.y)});
  return points;
}

}  // namespace morvend::test

#endif
