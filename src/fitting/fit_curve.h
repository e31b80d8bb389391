// Curve fitting: the point chain as cubic Bezier segments, cut at corners.
#ifndef MORVEND_FITTING_FIT_CURVE_H
#define MORVEND_FITTING_FIT_CURVE_H

#include <cstdint>
#include <vector>

#include "morvend.h"

namespace morvend {

// Appends a Bezier chain (3k + 1 points) to `output`: the chain cut at its
// corners, each stretch a least-squares cubic B-spline pinned to its corners.
// `singlePiece` non-zero skips corner detection; `window` is the corner
// detection window. `tolerance` bounds the per-axis deviation of a fit at the
// interior points. An empty chain, or corner detection with a window below 1,
// appends nothing. It cannot fail otherwise; allocation failure throws. Not
// reentrant: the span capacity is process-wide.
void FitCurve(const std::vector<Point2d>& points, std::vector<Point2d>& output,
              uint8_t singlePiece, double tolerance, int32_t window);

}  // namespace morvend

#endif
