// The seed scan: every edge region that has a pixel of 255 inside the window
// around the first point, labelled, with its nearest pixel; and the growth
// of a region's pixel list.
#ifndef MORVEND_CONTOUR_SEED_REGIONS_H
#define MORVEND_CONTOUR_SEED_REGIONS_H

#include <cstdint>
#include <vector>

#include "contour/chosen_region.h"
#include "contour/region_lists.h"
#include "entry/byte_image.h"
#include "entry/smear_context.h"
#include "morvend.h"

namespace morvend {

// Clears the label image, and sets the visited image to 1 wherever the edge
// map is 0 and to 0 elsewhere: a fill may then claim exactly the pixels
// whose mark is 0, deciding each neighbour with one load. All three images
// have the same size and contiguous rows.
void ResetSeedImages(const ByteImage& edgeMap, ByteImage& visited, ByteImage& labels);

// Flood fill of one 8-connected region from `seed`, depth first: the seed is
// pushed, then each point taken off the stack is labelled, appended to
// `pixels`, and pushes its unclaimed neighbours in the order
// (-1,-1) (0,-1) (+1,-1) (-1,0) (+1,0) (-1,+1) (0,+1) (+1,+1), each clamped
// into `bounds` (not skipped). A pixel is marked visited when pushed.
// `visited` as ResetSeedImages leaves it.
void GrowRegion(IntPoint seed, IntRect bounds, ByteImage& visited, ByteImage& labels,
                uint8_t label, std::vector<Point2d>& pixels, GrowthStack& stack);

// The pixels whose labels are read after the scan: the non-zero ones of the
// search windows around both points of the stroke.
struct WatchedPixels {
  IntRect first, second;
  size_t unlabelled = 0;  // watched pixels no region has claimed yet
};

// Labels the same pixels as GrowRegion, row runs at a time and in no
// particular order, but stops once no watched pixel is left unlabelled: the
// rest of the region would change nothing that is read.
void LabelRegion(IntPoint seed, IntRect bounds, ByteImage& visited, ByteImage& labels,
                 uint8_t label, std::vector<uint64_t>& spans, WatchedPixels& watched);

// 0, 4 (no pixel of 255 in the window) or 5 (no window). The window is the
// search window around `firstPoint` of the continuation mode when the context has a path,
// `windowMode` otherwise. Regions grow over every non-zero pixel of the
// edge map up to the ROI border. After label 255 the scan stops:
// labels are one byte, and later regions would wrap or merge. The label
// image is complete inside this window and inside the window of mode
// `windowMode` around the context's `roiStrokeEnd` (the one MatchRegionsToPoint
// reads); elsewhere a region may be labelled only in part.
int32_t CollectSeedRegions(const SmearContext& context, const ByteImage& edgeMap,
                           IntPoint firstPoint, int32_t windowMode, ByteImage& visited,
                           ByteImage& labels, std::vector<RegionRecord>& firstRecords,
                           RegionPixelLists& regions);

// Replaces `pixels` with those of region `label` (1 ... ListCount()) of the
// last scan, in the order GrowRegion takes them from the region's seed.
// Overwrites the visited and label images.
void GrowRegionPixels(RegionPixelLists& regions, int32_t label, std::vector<Point2d>& pixels);

// The same growth of region `label` of the last scan, keeping the region as
// the route reads it (chosen_region.h) instead of its pixel list: the label
// image holds it, with the growth order of the pixels around `anchor`.
// Overwrites the visited and label images; `region` views the label image.
void GrowRegionMembers(RegionPixelLists& regions, int32_t label, Point2d anchor, ChosenRegion& region);

}  // namespace morvend

#endif
