#include "merge/four_connected.h"

#include <cmath>
#include <cstddef>

namespace morvend {

bool IsFourConnected(const std::vector<Point2d>& points) {
  if (points.empty()) return false;
  for (size_t i = 1; i < points.size(); ++i) {
    const Point2d& a = points[i - 1];
    const Point2d& b = points[i];
    // In doubles, so that no coordinate can overflow an integer conversion.
    const double steps = std::fabs(std::trunc(a.x) - std::trunc(b.x)) +
                         std::fabs(std::trunc(a.y) - std::trunc(b.y));
    if (steps != 1.0) return false;
  }
  return true;
}

}  // namespace morvend
