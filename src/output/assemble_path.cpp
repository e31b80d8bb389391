#include "output/assemble_path.h"

#include "entry/bezier_chain.h"
#include "output/library_calls.h"

namespace morvend {

StageResult<std::vector<Point2d>> AssemblePath(const SmearContext& context,
                                               const std::vector<Point2d>& fitted,
                                               const MergeResult& merge) {
  // Without a whole first segment there is nothing to rework at the join.
  if (!merge.spliced || !HasWholeSegment(fitted)) return fitted;
  const auto firstEnd = fitted.begin() + kSegmentPoints;
  std::vector<Point2d> first(fitted.begin(), firstEnd);
  std::vector<Point2d> assembled;
  // A corner join keeps its own handle; a smooth one must stay smooth.
  if (TryBezierFixed(context, merge.join, first, !merge.join.corner, assembled) &&
      IsBezierChain(assembled)) {
    assembled.insert(assembled.end(), firstEnd, fitted.end());
    return assembled;
  }
  return fitted;
}

}  // namespace morvend
