/*
 * Pairs each region found near the stroke's start with its nearest pixel to the stroke's end, then
 * grows the one region with the smallest distance sum; index i must mean the same region in both
 * record vectors.
 */
#include "contour/choose_region.h"

#include "contour/nearest_pixels.h"
#include "contour/search_window.h"
#include "contour/seed_regions.h"

namespace morvend {

int32_t MatchRegionsToPoint(const std::vector<RegionRecord>& firstRecords, IntPoint secondPoint,
                            int32_t windowMode, const ByteImage& labels, int32_t roiWidth,
                            int32_t roiHeight, std::vector<RegionRecord>& secondRecords) {
  secondRecords.clear();
  const IntRect window = SearchWindow(secondPoint.x, secondPoint.y, windowMode, roiWidth, roiHeight);
  // The caller gives up on this code without dilating, since a thicker edge map cannot change the
  // window.
  if (IsNoWindow(window)) return kMorvendEmptyWindow;

  NearestByLabel nearest;
  FindNearestByLabel(labels, window, secondPoint, nearest);
  secondRecords.reserve(firstRecords.size());
  // A label with no pixel in the window still gets a record, at distance 1024, so its sum cannot
  // fall below the limit: 3 + 1024 = 1027 loses.
  for (const RegionRecord& first : firstRecords) secondRecords.push_back(nearest.Record(first.label));
  return kMorvendOk;
}

void ChooseRegion(RegionPixelLists& regions, const std::vector<RegionRecord>& firstRecords,
                  const std::vector<RegionRecord>& secondRecords, Point2d& snapStart,
                  Point2d& snapEnd, ChosenRegion& region, bool& retry) {
  region = ChosenRegion{};
  float best = kNoRegionDistance;
  int32_t chosen = 0;
  for (size_t i = 0; i < firstRecords.size(); ++i) {
    const float sum = RoundedFloat(secondRecords[i].distance + firstRecords[i].distance);
    if (!(sum < best)) continue;
    chosen = firstRecords[i].label;
    snapStart = Point2d{firstRecords[i].x, firstRecords[i].y};
    snapEnd = Point2d{secondRecords[i].x, secondRecords[i].y};
    best = sum;
  }
  // With `retry` untouched, FollowContour dilates the map and scans again.
  if (!(best < kNoRegionDistance)) return;

  GrowRegionMembers(regions, chosen, snapStart, region);
  retry = false;
}

}  // namespace morvend
