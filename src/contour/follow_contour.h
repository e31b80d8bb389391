// Contour following: the edge region nearest to both ends of the stroke.
#ifndef MORVEND_CONTOUR_FOLLOW_CONTOUR_H
#define MORVEND_CONTOUR_FOLLOW_CONTOUR_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

struct ContourResult {
  std::vector<Point2d> points;  // the region's pixels, ROI coordinates
  Point2d snapStart{0, 0};      // the anchors the route runs between
  Point2d snapEnd{0, 0};
};

// The region of `edgeMap` (ROI size) nearest to both ends of the stroke, or
// kMorvendAllocatorRefused, kMorvendNoContour (no usable contour) or
// kMorvendEmptyWindow (empty search window). A retry dilates the edge map in
// place.
StageResult<ContourResult> FollowContour(const SmearContext& context, ByteImage& edgeMap);

}  // namespace morvend

#endif
