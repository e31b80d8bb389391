// The span workspace: a clamped cubic B-spline pinned to the span's two
// corners, fitted to the interior points by least squares.
#ifndef MORVEND_FITTING_SPAN_SPLINE_H
#define MORVEND_FITTING_SPAN_SPLINE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvend.h"

namespace morvend {

// The non-zero stretch of one cubic basis function over the interior points.
struct BasisRange {
  int32_t first = 0;           // first interior point index of the stretch
  int32_t last = 0;            // last one, last >= first
  std::vector<double> values;  // N_i(t_j), j = first .. last; only grows
};

// Every array is sized for the span capacity C and reused from span to span.
struct SpanSpline {
  double tolerance = 0.0;  // per-axis residual bound
  Point2d start{};         // S, pinned first control point
  Point2d end{};           // E, pinned last control point
  int32_t interiorCount = 0;
  std::vector<double> interiorX, interiorY;  // C
  int32_t controlCount = 0;                  // n
  int32_t knotCount = 0;                     // n + 4
  std::vector<double> knots;                 // C + 8
  std::vector<BasisRange> basis;             // C + 4, one per control point
  std::vector<double> params;                // C
  std::vector<double> residuals;             // C
  std::vector<double> rhsX, rhsY;            // C, pinned end terms removed
  std::vector<double> normalBand;            // (C + 2) x 4
  std::vector<double> workBand;              // (C + 2) x 4
  std::vector<double> normalRhs;             // C + 2
  std::vector<double> controlX, controlY;    // C + 4
  std::vector<double> savedKnots;            // C + 8, the fallback knots
  int32_t savedControlCount = 0;
  int32_t savedKnotCount = 0;
};

// (Re)allocates every array of `spline` for `capacity` interior points, zeroed.
void AllocateSpanSpline(SpanSpline& spline, int32_t capacity);

// Fits the span from `start` to `end` whose `count` interior points are
// chain[(firstIndex + j) % chain.size()], j = 0 .. count-1. Spans of fewer
// than two interior points are stored but not fitted. The workspace must be
// sized for at least `count`.
void FitSpan(SpanSpline& spline, Point2d start, Point2d end, const std::vector<Point2d>& chain,
             int32_t firstIndex, int32_t count);

}  // namespace morvend

#endif
