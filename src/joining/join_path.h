// Joining: the raster of the existing path's tail, for the blocking mask.
#ifndef MORVEND_JOINING_JOIN_PATH_H
#define MORVEND_JOINING_JOIN_PATH_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// Join points: ROI-relative pixels of the tail, newest first. 0, or 7 when
// the path library fails.
int32_t JoinExistingPath(SmearContext& context, std::vector<IntPoint>& joinPoints);

}  // namespace morvend

#endif
