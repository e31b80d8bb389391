// The path library's four operations as this library calls them. Each takes
// a ResultHolder whose target is the caller's own empty vector and whose
// commit and release are this library's; after a successful return the
// caller reads the target.
//
//   Strevolin(tail nodes)                      0 on success: pixel positions
//       along the path, first anchor to last, image pixels.
//   SplitBezier(P0 C1 C2 P3, 30.0, 0)          1 on success: at least six
//       points; 1..5 are the two halves' handles and the cut anchor.
//   BezierFixed(segment, anchor, handle,       1 on success: a chain that
//       smooth, 15.0)                            replaces the four points.
//   BezierSmoothLink2(first, last, 2.0)        1 on success: seven points.
#ifndef MORVEND_ENTRY_PATH_LIBRARY_H
#define MORVEND_ENTRY_PATH_LIBRARY_H

#include "strevolin.h"

namespace morvend {

constexpr int32_t kStrevolinOk = 0;
constexpr int32_t kPathOperationOk = 1;

// A holder for one path-library call: target is the caller's vector.
template <typename T>
ResultHolder<T> CallerHolder(std::vector<T>& target) {
  return ResultHolder<T>{&target, nullptr, MorvendCommitResult<T>, MorvendReleaseResult<T>};
}

}  // namespace morvend

#endif
