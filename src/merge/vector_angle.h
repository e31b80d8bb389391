// The angle between two vectors, shared by the merge's corner test and the
// output's corner and closing tests.
#ifndef MORVEND_MERGE_VECTOR_ANGLE_H
#define MORVEND_MERGE_VECTOR_ANGLE_H

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "morvend.h"

namespace morvend {

// 3π/4, 135 degrees: two handles that meet at this angle or a narrower one
// make a corner (the output's test for a re-traced corner), and two ends of
// a closed path that meet more narrowly than this are not linked smoothly.
constexpr double kCornerAngle = 3.0 * std::numbers::pi / 4.0;

// Radians in [0, π]; NaN when either vector has no length. The cosine is clamped first: for two vectors that
// point exactly the same way, such as (-25, -20.75) and (-100, -83), rounding
// gives 1 + 2^-52, and arccos of that is NaN.
inline double AngleBetween(Point2d u, Point2d v) {
  const double lengths = std::hypot(u.x, u.y) * std::hypot(v.x, v.y);
  if (!(lengths > 0)) return std::numeric_limits<double>::quiet_NaN();
  return std::acos(std::clamp((u.x * v.x + u.y * v.y) / lengths, -1.0, 1.0));
}

}  // namespace morvend

#endif
