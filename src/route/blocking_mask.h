// The blocking mask: keeps the new route off the existing path's tail.
#ifndef MORVEND_ROUTE_BLOCKING_MASK_H
#define MORVEND_ROUTE_BLOCKING_MASK_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// Allocates `mask` (ROI size, host allocator) and fills it with 0 (open) and
// 1 (blocked). False only when the allocation fails.
bool BuildBlockingMask(const SmearContext& context, const std::vector<IntPoint>& joinPoints,
                       Point2d start, ByteImage& mask);

}  // namespace morvend

#endif
