#include "contour/follow_contour.h"

#include <cstring>
#include <utility>

#include "contour/choose_region.h"
#include "contour/dilate_edge_map.h"
#include "contour/region_lists.h"
#include "contour/seed_regions.h"

namespace morvend {
namespace {

constexpr int32_t kAttempts = 3;  // the detected map, then dilated once, then twice

}  // namespace

StageResult<ContourResult> FollowContour(const SmearContext& context, ByteImage& edgeMap) {
  // Declared in the order of making, so that every way out, an exception
  // included, releases them in reverse.
  ScopedByteImage labels(context.allocator);
  if (!labels.Allocate(context.roiWidth, context.roiHeight))
    return StageFailure{kMorvendAllocatorRefused};
  ScopedByteImage visited(context.allocator);
  if (!visited.Allocate(context.roiWidth, context.roiHeight))
    return StageFailure{kMorvendAllocatorRefused};
  std::vector<RegionRecord> firstRecords, secondRecords;
  RegionPixelLists regions;
  ContourResult contour;

  bool retry = true;
  for (int32_t attempt = 1;; ++attempt) {
    if (int32_t code = CollectSeedRegions(context, edgeMap, context.roiStrokeStart,
                                          context.windowMode, visited.get(), labels.get(),
                                          firstRecords, regions))
      return StageFailure{code};
    if (int32_t code = MatchRegionsToPoint(firstRecords, context.roiStrokeEnd, context.windowMode,
                                           labels.get(), context.roiWidth, context.roiHeight,
                                           secondRecords))
      return StageFailure{code};
    ChooseRegion(regions, firstRecords, secondRecords, contour.snapStart, contour.snapEnd,
                 contour.region, retry);
    if (!retry) {
      contour.labels = std::move(labels);  // the region lives on in it
      return contour;
    }
    if (attempt == kAttempts) return StageFailure{kMorvendNoContour};
    // The label image is free until the next scan clears it: scratch for the
    // dilation. The dilated map stays in the stage images; no later stage
    // reads it.
    DilateEdgeMap(edgeMap, DilationTable(), labels.get());
    std::memcpy(edgeMap.Block(), labels.get().Block(),
                size_t(context.roiWidth) * size_t(context.roiHeight));
  }
}

std::vector<Point2d> ContourPoints(const ContourResult& contour) {
  return contour.region.Exists() ? RegionPoints(contour.region) : contour.points;
}

size_t ContourPixelCount(const ContourResult& contour) {
  return contour.region.Exists() ? contour.region.pixelCount : contour.points.size();
}

}  // namespace morvend
