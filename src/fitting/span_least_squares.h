// The pinned-end least-squares fit of one knot vector.
#ifndef MORVEND_FITTING_SPAN_LEAST_SQUARES_H
#define MORVEND_FITTING_SPAN_LEAST_SQUARES_H

#include "fitting/span_spline.h"

namespace morvend {

// N_i(t) for control point i of the clamped cubic on `knots` (Cox-de Boor).
double CubicBasis(const double* knots, int32_t i, double t);

// N_i(t_j) from the stored stretch, 0 outside it.
inline double BasisAt(const BasisRange& range, int32_t j) {
  return (j < range.first || j > range.last) ? 0.0 : range.values[size_t(j - range.first)];
}

// With the current knots and control count: fills the basis stretches, the
// pinned-end right-hand sides and the control points P_0 .. P_n-1.
void LeastSquaresFit(SpanSpline& spline);

}  // namespace morvend

#endif
