// Contour following: the edge region nearest to both ends of the stroke.
#ifndef MORVEND_CONTOUR_FOLLOW_CONTOUR_H
#define MORVEND_CONTOUR_FOLLOW_CONTOUR_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// Fills the region's pixels (ROI coordinates) and the two anchors; 0, or
// 2 (allocation refused), 4 (no usable contour), 5 (empty search window).
int32_t FollowContour(SmearContext& context, std::vector<Point2d>& contourPoints,
                      Point2d& snapStart, Point2d& snapEnd);

}  // namespace morvend

#endif
