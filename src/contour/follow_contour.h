// Contour following: the edge region nearest to both ends of the stroke.
#ifndef MORVEND_CONTOUR_FOLLOW_CONTOUR_H
#define MORVEND_CONTOUR_FOLLOW_CONTOUR_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

struct ContourResult {
  std::vector<Point2d> points;  // the region's pixels, ROI coordinates
  Point2d snapStart{0, 0};      // the anchors the route runs between
  Point2d snapEnd{0, 0};
};

// Fills `contour` from `edgeMap` (ROI size); kMorvendOk, or
// kMorvendAllocatorRefused, kMorvendNoContour (no usable contour) or
// kMorvendEmptyWindow (empty search window). A retry dilates the edge map in
// place.
int32_t FollowContour(const SmearContext& context, ByteImage& edgeMap, ContourResult& contour);

}  // namespace morvend

#endif
