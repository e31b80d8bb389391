#include "merge/merge_path.h"

#include <cstddef>

#include "merge/four_connected.h"
#include "merge/junction_bridge.h"
#include "merge/last_segment.h"

namespace morvend {
namespace {

void RouteInImagePixels(const SmearContext& context, const std::vector<Point2d>& route,
                        std::vector<Point2d>& merged) {
  merged.clear();
  for (const Point2d& r : route)
    merged.push_back({r.x + context.roiRect.x0, r.y + context.roiRect.y0});
}

}  // namespace

StageResult<MergeResult> MergeWithPath(const SmearContext& context,
                                       const std::vector<Point2d>& route) {
  MergeResult result;
  std::vector<Point2d>& merged = result.points;
  merged.reserve(route.size());
  RouteInImagePixels(context, route, merged);

  // A failed raster comes back empty, and an empty one cannot be spliced.
  std::vector<Point2d> raster;
  RasterizeLastSegment(context, raster, result.join);
  if (raster.empty()) return result;

  Junction junction;
  if (!FindJunction(context, raster, merged, kJunctionWindow, junction)) return result;
  // A failed walk leaves the bridge empty; the check below then rejects it.
  std::vector<Point2d> bridge;
  WalkJunction(junction.mark, junction.box, junction.g, bridge);

  // Shortened raster, bridge, shortened route.
  raster.resize(raster.size() - junction.tail.size());
  raster.insert(raster.end(), bridge.begin(), bridge.end());
  merged.erase(merged.begin(), merged.begin() + static_cast<std::ptrdiff_t>(junction.head.size()));
  merged.insert(merged.begin(), raster.begin(), raster.end());

  result.spliced = IsFourConnected(merged);
  if (!result.spliced) RouteInImagePixels(context, route, merged);
  return result;
}

}  // namespace morvend
