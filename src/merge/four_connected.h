#ifndef MORVEND_MERGE_FOUR_CONNECTED_H
#define MORVEND_MERGE_FOUR_CONNECTED_H

#include <vector>

#include "morvend.h"

namespace morvend {

// True when every two consecutive points (coordinates truncated toward zero)
// are 4-neighbours. One point passes; an empty list does not, so an empty
// merge is never taken for a splice.
bool IsFourConnected(const std::vector<Point2d>& points);

}  // namespace morvend

#endif
