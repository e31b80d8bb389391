// Output: the complete new path as one Bezier chain, into the host's result.
#ifndef MORVEND_OUTPUT_WRITE_OUTPUT_H
#define MORVEND_OUTPUT_WRITE_OUTPUT_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"
#include "merge/merge_path.h"
#include "merge/vector_angle.h"

namespace morvend {

// Bezier-chain points of a node path: the first node gives anchor and
// outHandle, the last inHandle and anchor, every other node all three
// (3(n - 1) + 1 points for n >= 2 nodes; a lone node gives its anchor).
std::vector<Point2d> NodePoints(const PathVector& nodes);

// Index of the first interior anchor whose two handles meet at an angle of at
// most `threshold` radians (kCornerAngle for the output), or -1. A zero-length handle is never a corner.
int FindCorner(const std::vector<Point2d>& chain, double threshold);

// The complete new path for the host's result: the final chain built from
// the existing path and `assembled` (spliced on at the merge's join node
// when the merge spliced), its last segment cut in two, closed when
// `closePath` is set. A malformed final chain, or an assembled chain without
// a whole segment (nothing new to deliver), gives kMorvendFailure.
StageResult<std::vector<Point2d>> WriteOutput(const SmearContext& context,
                                              const std::vector<Point2d>& assembled,
                                              const MergeResult& merge);

}  // namespace morvend

#endif
