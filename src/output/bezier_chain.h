// Shape of a Bezier chain: 3k + 1 points for k >= 1 cubic segments.
#ifndef MORVEND_OUTPUT_BEZIER_CHAIN_H
#define MORVEND_OUTPUT_BEZIER_CHAIN_H

#include <vector>

#include "morvend.h"

namespace morvend {

inline bool IsBezierChain(const std::vector<Point2d>& chain) {
  return chain.size() >= 4 && (chain.size() - 1) % 3 == 0;
}

}  // namespace morvend

#endif
