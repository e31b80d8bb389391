// Contour following: the edge region nearest to both ends of the stroke.
#ifndef MORVEND_CONTOUR_FOLLOW_CONTOUR_H
#define MORVEND_CONTOUR_FOLLOW_CONTOUR_H

#include <vector>

#include "contour/chosen_region.h"
#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

// The chosen region and its anchors. The stage hands the region on as the
// label image of its last attempt (`region`, kept alive by `labels`); a
// region given as a list of pixels (`points`) serves the same, and
// ContourPoints gives either as the list.
struct ContourResult {
  std::vector<Point2d> points;  // the region's pixels, ROI coordinates; empty beside `region`
  Point2d snapStart{0, 0};      // the anchors the route runs between
  Point2d snapEnd{0, 0};
  ChosenRegion region;
  ScopedByteImage labels;  // owns the image `region` views
};

// The region's pixels, ROI coordinates, in the order region growth took
// them: `points`, or those of `region`.
std::vector<Point2d> ContourPoints(const ContourResult& contour);
// How many pixels the region has, without listing them.
size_t ContourPixelCount(const ContourResult& contour);

// The region of `edgeMap` (ROI size) nearest to both ends of the stroke, or
// kMorvendAllocatorRefused, kMorvendNoContour (no usable contour) or
// kMorvendEmptyWindow (empty search window). A retry dilates the edge map in
// place.
StageResult<ContourResult> FollowContour(const SmearContext& context, ByteImage& edgeMap);

}  // namespace morvend

#endif
