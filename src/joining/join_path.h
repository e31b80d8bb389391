// Joining: the raster of the existing path's tail, for the blocking mask.
#ifndef MORVEND_JOINING_JOIN_PATH_H
#define MORVEND_JOINING_JOIN_PATH_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

constexpr size_t kMaxJoinPositions = 400;  // newest tail pixels considered

// Join points: ROI-relative pixels of the tail, newest first, only those
// inside the ROI. The tail is as much of the path's end as half the previous
// stroke's length (from the stroke record); the path library rasterises a
// copy of it, so the caller's path is never changed. None for an empty path;
// kMorvendFailure when the path library fails or throws.
StageResult<std::vector<IntPoint>> JoinExistingPath(const SmearContext& context);

}  // namespace morvend

#endif
