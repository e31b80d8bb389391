// Point ordering: the route in image pixels, spliced onto the existing path's
// last segment when the two connect by 4-neighbour steps.
#ifndef MORVEND_MERGE_MERGE_PATH_H
#define MORVEND_MERGE_MERGE_PATH_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"
#include "merge/last_segment.h"

namespace morvend {

struct MergeResult {
  std::vector<Point2d> points;  // image pixels
  bool spliced = false;         // the merge flag: the route continues the existing path
  JoinNode join;                // meaningful when spliced
};

// The route in image pixels, spliced onto the existing path when they
// connect. It cannot fail: a splice that does not work out leaves the route
// as it came.
StageResult<MergeResult> MergeWithPath(const SmearContext& context,
                                       const std::vector<Point2d>& route);

}  // namespace morvend

#endif
