/*
 * Turns three optional library functions held in the context into yes-or-no calls. Each wrapper
 * checks its pointer, then passes Guarded a lambda that adds the fixed tuning constants and the
 * result holder. Nothing is cleared after a failure, so the output counts only when the answer is
 * true.
 */
#include "output/library_calls.h"

#include "entry/path_library.h"

namespace morvend {
namespace {

// Runs one library call with a holder over `out`; any throw is a failure.
template <typename Call>
bool Guarded(std::vector<Point2d>& out, Call call) {
  out.clear();
  try {
    return call(CallerHolder(out)) == kPathOperationOk;
  } catch (...) {
    return false;
  }
}

}  // namespace

bool TrySplitBezier(const SmearContext& context, std::vector<Point2d>& segment,
                    std::vector<Point2d>& halves) {
  // Tested up front because calling through a null pointer raises no C++ exception that Guarded
  // could catch.
  if (context.SplitBezier == nullptr) return false;
  return Guarded(halves, [&](ResultHolder<Point2d> holder) {
    return context.SplitBezier(&segment, kSplitLength, kSplitFromEnd, holder);
  });
}

bool TryBezierFixed(const SmearContext& context, const JoinNode& join,
                    std::vector<Point2d>& segment, bool smooth, std::vector<Point2d>& remade) {
  if (context.BezierFixed == nullptr) return false;
  return Guarded(remade, [&](ResultHolder<Point2d> holder) {
    // AssemblePath passes `smooth` as false for a corner join, which arrives here as 0.
    return context.BezierFixed(&segment, join.anchor, join.handle, smooth ? 1 : 0, kMinSmoothHandle,
                               holder);
  });
}

bool TrySmoothLink(const SmearContext& context, std::vector<Point2d>& first,
                   std::vector<Point2d>& last, std::vector<Point2d>& link) {
  if (context.BezierSmoothLink2 == nullptr) return false;
  return Guarded(link, [&](ResultHolder<Point2d> holder) {
    return context.BezierSmoothLink2(&first, &last, kLinkTension, holder);
  });
}

}  // namespace morvend
