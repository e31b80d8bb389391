#include "output/assemble_path.h"

#include "output/bezier_chain.h"
#include "output/library_calls.h"

namespace morvend {

void AssemblePath(const SmearContext& context, const std::vector<Point2d>& fitted,
                  const MergeResult& merge, std::vector<Point2d>& assembled) {
  assembled.clear();
  // Without a whole first segment there is nothing to rework at the join.
  if (!merge.spliced || fitted.size() < 4) {
    assembled = fitted;
    return;
  }
  std::vector<Point2d> first(fitted.begin(), fitted.begin() + 4);
  // A corner join keeps its own handle; a smooth one must stay smooth.
  if (TryBezierFixed(context, merge.join, first, !merge.join.corner, assembled) &&
      IsBezierChain(assembled)) {
    assembled.insert(assembled.end(), fitted.begin() + 4, fitted.end());
    return;
  }
  assembled = fitted;
}

}  // namespace morvend
