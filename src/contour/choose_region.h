// Matching the labelled regions to the second point of the stroke, and
// choosing the region nearest to both points.
#ifndef MORVEND_CONTOUR_CHOOSE_REGION_H
#define MORVEND_CONTOUR_CHOOSE_REGION_H

#include <cstdint>
#include <vector>

#include "contour/chosen_region.h"
#include "contour/region_lists.h"
#include "entry/byte_image.h"
#include "morvend.h"

namespace morvend {

// One second-point record per first-point record, same order: the label's
// nearest pixel to `secondPoint` inside the search window of mode
// `windowMode` around it. 0, or 5 when there is no window.
int32_t MatchRegionsToPoint(const std::vector<RegionRecord>& firstRecords, IntPoint secondPoint,
                            int32_t windowMode, const ByteImage& labels, int32_t roiWidth,
                            int32_t roiHeight, std::vector<RegionRecord>& secondRecords);

// Empties `region`, then keeps the region with the smallest distance sum
// (32-bit float) strictly below 1024, the earlier record on a tie: it is
// grown now into `region` (GrowRegionMembers; RegionPoints gives its
// pixels), its two nearest pixels go to the anchors, and `retry` is
// cleared. Without such a region nothing else changes.
void ChooseRegion(RegionPixelLists& regions, const std::vector<RegionRecord>& firstRecords,
                  const std::vector<RegionRecord>& secondRecords, Point2d& snapStart,
                  Point2d& snapEnd, ChosenRegion& region, bool& retry);

}  // namespace morvend

#endif
