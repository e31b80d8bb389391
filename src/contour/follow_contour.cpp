#include "contour/follow_contour.h"

#include <cstring>

#include "contour/choose_region.h"
#include "contour/dilate_edge_map.h"
#include "contour/region_lists.h"
#include "contour/seed_regions.h"

namespace morvend {
namespace {

constexpr int32_t kAttempts = 3;  // the detected map, then dilated once, then twice

}  // namespace

int32_t FollowContour(const SmearContext& context, ByteImage& edgeMap, ContourResult& contour) {
  // Declared in the order of making, so that every way out, an exception
  // included, releases them in reverse.
  ScopedByteImage labels(context.allocator);
  if (!labels.Allocate(context.roiWidth, context.roiHeight)) return kMorvendAllocatorRefused;
  ScopedByteImage visited(context.allocator);
  if (!visited.Allocate(context.roiWidth, context.roiHeight)) return kMorvendAllocatorRefused;
  std::vector<RegionRecord> firstRecords, secondRecords;
  RegionPixelLists regions;

  bool retry = true;
  for (int32_t attempt = 1;; ++attempt) {
    if (int32_t code = CollectSeedRegions(context, edgeMap, context.strokeStart, context.windowMode,
                                          visited.get(), labels.get(), firstRecords, regions))
      return code;
    if (int32_t code = MatchRegionsToPoint(firstRecords, context.strokeEnd, context.windowMode,
                                           labels.get(), context.roiWidth, context.roiHeight,
                                           secondRecords))
      return code;
    ChooseRegion(regions, firstRecords, secondRecords, contour.snapStart, contour.snapEnd,
                 contour.points, retry);
    if (!retry) return kMorvendOk;
    if (attempt == kAttempts) return kMorvendNoContour;
    // The label image is free until the next scan clears it: scratch for the
    // dilation. The dilated map stays in the stage images; no later stage
    // reads it.
    DilateEdgeMap(edgeMap, DilationTable(), labels.get());
    std::memcpy(edgeMap.Block(), labels.get().Block(),
                size_t(context.roiWidth) * size_t(context.roiHeight));
  }
}

}  // namespace morvend
