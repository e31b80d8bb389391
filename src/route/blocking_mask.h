// The blocking mask: keeps the new route off the existing path's tail.
#ifndef MORVEND_ROUTE_BLOCKING_MASK_H
#define MORVEND_ROUTE_BLOCKING_MASK_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

constexpr uint8_t kMaskOpen = 0;
constexpr uint8_t kMaskBlocked = 1;

// The mask (ROI size, host allocator): kMaskBlocked round the join points that
// lie outside the keep-clear zone round `start`, kMaskOpen elsewhere.
// kMorvendFailure only when the allocation fails.
StageResult<ScopedByteImage> BuildBlockingMask(const SmearContext& context,
                                               const std::vector<IntPoint>& joinPoints,
                                               Point2d start);

}  // namespace morvend

#endif
