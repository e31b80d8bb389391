// Point chains and Bezier evaluation shared by the fitting tests.
#ifndef MORVEND_TESTS_FITTING_CHAINS_H
#define MORVEND_TESTS_FITTING_CHAINS_H

#include <cmath>
#include <cstdint>
#include <vector>

#include "morvend.h"

namespace morvend::test {

inline double Distance(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Point of segment `segment` of a Bezier chain at local parameter t.
inline Point2d BezierPoint(const std::vector<Point2d>& chain, size_t segment, double t) {
  const Point2d* p = chain.data() + 3 * segment;
  const double s = 1.0 - t;
  const double w0 = s * s * s, w1 = 3 * s * s * t, w2 = 3 * s * t * t, w3 = t * t * t;
  return {w0 * p[0].x + w1 * p[1].x + w2 * p[2].x + w3 * p[3].x,
          w0 * p[0].y + w1 * p[1].y + w2 * p[2].y + w3 * p[3].y};
}

// Straight legs of unit spacing: from `start` along `first` (unit) for `before`
// steps to the vertex, then along `second` (unit) for `after` steps.
inline std::vector<Point2d> Bend(Point2d start, Point2d first, int32_t before, Point2d second,
                                 int32_t after) {
  std::vector<Point2d> chain;
  for (int32_t j = 0; j <= before; ++j) chain.push_back({start.x + j * first.x, start.y + j * first.y});
  const Point2d vertex = chain.back();
  for (int32_t j = 1; j <= after; ++j) chain.push_back({vertex.x + j * second.x, vertex.y + j * second.y});
  return chain;
}

inline Point2d UnitAt(double degrees) {
  const double a = degrees * 3.14159265358979323846 / 180.0;
  return {std::cos(a), std::sin(a)};
}

// `count` points on a circle of `radius` around the origin, `step` radians apart.
inline std::vector<Point2d> Arc(int32_t count, double radius, double step) {
  std::vector<Point2d> chain;
  for (int32_t j = 0; j < count; ++j) chain.push_back({radius * std::cos(j * step), radius * std::sin(j * step)});
  return chain;
}

}  // namespace morvend::test

#endif
