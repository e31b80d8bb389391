#include "merge/merge_path.h"

namespace morvend {

bool MergeWithPath(SmearContext& context, const std::vector<Point2d>& route,
                   std::vector<Point2d>& merged) {
  merged.clear();
  for (const Point2d& r : route)
    merged.push_back({r.x + context.roiRect.x0, r.y + context.roiRect.y0});
  return false;
}

}  // namespace morvend
