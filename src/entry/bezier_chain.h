// Shape of a Bezier chain: the first anchor, then handle, handle, anchor per
// cubic segment, so 3k + 1 points for k segments. The fitter makes one, path
// assembly and output rework it.
#ifndef MORVEND_ENTRY_BEZIER_CHAIN_H
#define MORVEND_ENTRY_BEZIER_CHAIN_H

#include <cstddef>
#include <vector>

#include "morvend.h"

namespace morvend {

constexpr size_t kSegmentPoints = 4;  // one segment: anchor, two handles, anchor

// At least one whole segment, whatever follows it.
inline bool HasWholeSegment(const std::vector<Point2d>& chain) {
  return chain.size() >= kSegmentPoints;
}

inline bool IsBezierChain(const std::vector<Point2d>& chain) {
  return HasWholeSegment(chain) && (chain.size() - 1) % 3 == 0;
}

}  // namespace morvend

#endif
