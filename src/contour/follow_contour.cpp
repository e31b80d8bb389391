#include "contour/follow_contour.h"

namespace morvend {

int32_t FollowContour(SmearContext& /*context*/, std::vector<Point2d>& /*contourPoints*/,
                      Point2d& /*snapStart*/, Point2d& /*snapEnd*/) {
  return 0;
}

}  // namespace morvend
