// Curve fitting: the point chain as cubic Bezier segments, cut at corners.
#ifndef MORVEND_FITTING_FIT_CURVE_H
#define MORVEND_FITTING_FIT_CURVE_H

#include <cstdint>
#include <vector>

#include "entry/stage_result.h"
#include "morvend.h"

namespace morvend {

// The points as a Bezier chain (3k + 1 points): the chain cut at its
// corners, each stretch a least-squares cubic B-spline pinned to its corners.
// `singlePiece` non-zero skips corner detection; `window` is the corner
// detection window. `tolerance` bounds the per-axis deviation of a fit at the
// interior points. An empty chain, or corner detection with a window below 1,
// fits no segment: kMorvendFailure, as there is nothing new to deliver. It
// cannot fail otherwise; allocation failure throws. Not reentrant: the span
// capacity is process-wide.
StageResult<std::vector<Point2d>> FitCurve(const std::vector<Point2d>& points,
                                           uint8_t singlePiece, double tolerance,
                                           int32_t window);

}  // namespace morvend

#endif
