// Guarded calls of the path library's Bezier operations. Each clears its
// output, then answers true only when the library returned success; a missing
// export or an exception from the library counts as failure, so the callers
// can fall back instead of failing the whole call.
#ifndef MORVEND_OUTPUT_LIBRARY_CALLS_H
#define MORVEND_OUTPUT_LIBRARY_CALLS_H

#include <vector>

#include "entry/smear_context.h"
#include "merge/last_segment.h"

namespace morvend {

constexpr double kSplitLength = 30.0;  // pixels of arc length left after the cut
constexpr int32_t kSplitFromEnd = 0;
constexpr double kMinSmoothHandle = 15.0;  // BezierFixed's reach for a short smooth handle, pixels
constexpr double kLinkTension = 2.0;    // BezierSmoothLink2's handle tension

bool TrySplitBezier(const SmearContext& context, std::vector<Point2d>& segment,
                    std::vector<Point2d>& halves);
// Re-makes `segment` so that it leaves `join`'s anchor along its handle.
bool TryBezierFixed(const SmearContext& context, const JoinNode& join,
                    std::vector<Point2d>& segment, bool smooth, std::vector<Point2d>& remade);
bool TrySmoothLink(const SmearContext& context, std::vector<Point2d>& first,
                   std::vector<Point2d>& last, std::vector<Point2d>& link);

}  // namespace morvend

#endif
