// FitSpan: the coarsest uniform knot vector whose fit keeps the tested
// interior points within tolerance, else the interpolating spline.
#include <algorithm>
#include <cmath>

#include "fitting/span_least_squares.h"
#include "fitting/span_spline.h"

namespace morvend {
namespace {

void SetUniformKnots(SpanSpline& spline, int32_t spans) {
  double* u = spline.knots.data();
  std::fill_n(u, 4, 0.0);
  for (int32_t k = 1; k < spans; ++k) u[3 + k] = double(k) / double(spans);
  std::fill_n(u + 3 + spans, 4, 1.0);
  spline.controlCount = spans + 3;
  spline.knotCount = spline.controlCount + 4;
}

// The interpolating spline's knots: the parameters t_1 .. t_m-2 inside.
// (Laying down all m parameters and dropping the first and the last, which
// coincide with t_0 and t_m-1, gives the same vector.)
void SetFallbackKnots(SpanSpline& spline) {
  const int32_t m = spline.interiorCount;
  double* u = spline.knots.data();
  std::fill_n(u, 4, 0.0);
  for (int32_t j = 1; j <= m - 2; ++j) u[3 + j] = spline.params[size_t(j)];
  std::fill_n(u + m + 2, 4, 1.0);
  spline.controlCount = m + 2;
  spline.knotCount = m + 6;
}

// Fitted curve minus interior point, per axis, over j = 1 .. m-2 only: the
// first and the last interior point are not judged.
bool AxisWithinTolerance(SpanSpline& spline, const std::vector<double>& control,
                         const std::vector<double>& rhs) {
  const int32_t m = spline.interiorCount;
  double* curve = spline.residuals.data();
  std::fill_n(curve, m, 0.0);
  for (int32_t i = 1; i <= spline.controlCount - 2; ++i) {
    const BasisRange& range = spline.basis[size_t(i)];
    for (int32_t j = range.first; j <= range.last; ++j)
      curve[j] += control[size_t(i)] * range.values[size_t(j - range.first)];
  }
  for (int32_t j = 1; j <= m - 2; ++j)
    if (!(std::fabs(curve[j] - rhs[size_t(j)]) <= spline.tolerance)) return false;
  return true;
}

}  // namespace

void AllocateSpanSpline(SpanSpline& spline, int32_t capacity) {
  const size_t c = size_t(capacity);
  SpanSpline fresh;
  fresh.tolerance = spline.tolerance;
  fresh.interiorX.assign(c, 0.0);
  fresh.interiorY.assign(c, 0.0);
  fresh.knots.assign(c + 8, 0.0);
  fresh.basis.resize(c + 4);
  fresh.params.assign(c, 0.0);
  fresh.residuals.assign(c, 0.0);
  fresh.rhsX.assign(c, 0.0);
  fresh.rhsY.assign(c, 0.0);
  fresh.normalBand.assign((c + 2) * 4, 0.0);
  fresh.workBand.assign((c + 2) * 4, 0.0);
  fresh.normalRhs.assign(c + 2, 0.0);
  fresh.controlX.assign(c + 4, 0.0);
  fresh.controlY.assign(c + 4, 0.0);
  fresh.savedKnots.assign(c + 8, 0.0);
  spline = std::move(fresh);
}

void FitSpan(SpanSpline& spline, Point2d start, Point2d end, const std::vector<Point2d>& chain,
             int32_t firstIndex, int32_t count) {
  spline.start = start;
  spline.end = end;
  spline.interiorCount = count;
  const size_t chainSize = chain.size();
  for (int32_t j = 0; j < count; ++j) {
    const Point2d& q = chain[(size_t(firstIndex) + size_t(j)) % chainSize];
    spline.interiorX[size_t(j)] = q.x;
    spline.interiorY[size_t(j)] = q.y;
  }
  const int32_t m = count;
  if (m <= 1) return;  // emitted directly

  // Uniform by index: S at 0, E at 1; chord lengths play no part.
  for (int32_t j = 0; j < m; ++j) spline.params[size_t(j)] = double(j + 1) / double(m + 1);

  SetFallbackKnots(spline);
  std::copy_n(spline.knots.begin(), size_t(spline.knotCount), spline.savedKnots.begin());
  spline.savedControlCount = spline.controlCount;
  spline.savedKnotCount = spline.knotCount;

  for (int64_t spans = 1; spans <= m - 2; spans *= 2) {
    SetUniformKnots(spline, int32_t(spans));
    LeastSquaresFit(spline);
    if (AxisWithinTolerance(spline, spline.controlX, spline.rhsX) &&
        AxisWithinTolerance(spline, spline.controlY, spline.rhsY))
      return;
  }

  std::copy_n(spline.savedKnots.begin(), size_t(spline.savedKnotCount), spline.knots.begin());
  spline.controlCount = spline.savedControlCount;
  spline.knotCount = spline.savedKnotCount;
  LeastSquaresFit(spline);
}

}  // namespace morvend
