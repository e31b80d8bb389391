/*
 * Computes the control points of a cubic B-spline with fixed ends that fits the interior points by
 * least squares. Basis values are tabulated first, then feed both the right-hand sides and one
 * banded normal matrix, which is solved once per axis. Everything is kept in the caller's
 * SpanSpline, whose knots and parameters must already be in ascending order for the basis sweep to
 * work.
 */
#include "fitting/span_least_squares.h"

#include <algorithm>

namespace morvend {
namespace {

constexpr int32_t kBandWidth = 4;  // cubic basis functions overlap at most 4 apart

// Basis values of every control point over its stretch, in one forward sweep.
void FillBasis(SpanSpline& spline) {
  const int32_t m = spline.interiorCount;
  const int32_t n = spline.controlCount;
  const double* u = spline.knots.data();
  const double* t = spline.params.data();
  int32_t scan = 0;   // first j at or after the previous first with t_j >= u_i
  int32_t below = 0;  // number of t_j < u_i+4
  for (int32_t i = 0; i < n; ++i) {
    while (scan < m && t[scan] < u[i]) ++scan;
    // When every parameter lies before u_i, the clamp leaves a one-entry stretch at the last
    // point, with value 0.
    const int32_t first = std::min(scan, m - 1);
    while (below < m && t[below] < u[i + 4]) ++below;
    const int32_t last = std::max(below - 1, first);
    BasisRange& range = spline.basis[size_t(i)];
    range.first = first;
    range.last = last;
    const size_t length = size_t(last - first + 1);
    // Never shrunk, so entries past the current stretch may be left from an earlier fit; readers
    // must go by first and last.
    if (range.values.size() < length) range.values.resize(length);
    for (int32_t j = first; j <= last; ++j) range.values[size_t(j - first)] = CubicBasis(u, i, t[j]);
  }
}

void FillPinnedRhs(SpanSpline& spline) {
  const BasisRange& head = spline.basis.front();
  const BasisRange& tail = spline.basis[size_t(spline.controlCount - 1)];
  for (int32_t j = 0; j < spline.interiorCount; ++j) {
    const double n0 = BasisAt(head, j);
    const double nLast = BasisAt(tail, j);
    // The pinned ends are known, so their share moves to this side: x = 10 with start.x = 4, n0 =
    // 0.25 and nLast = 0 leaves 9.
    spline.rhsX[size_t(j)] = spline.interiorX[size_t(j)] - spline.start.x * n0 - spline.end.x * nLast;
    spline.rhsY[size_t(j)] = spline.interiorY[size_t(j)] - spline.start.y * n0 - spline.end.y * nLast;
  }
}

// Row r holds A_r,r .. A_r,r+w-1 of the free control points' normal matrix.
void FillNormalBand(SpanSpline& spline, int32_t freeCount, int32_t w) {
  for (int32_t r = 0; r < freeCount; ++r) {
    const BasisRange& row = spline.basis[size_t(r + 1)];
    for (int32_t c = r; c < std::min(r + w, freeCount); ++c) {
      const BasisRange& column = spline.basis[size_t(c + 1)];
      double sum = 0.0;
      const int32_t last = std::min(row.last, column.last);
      for (int32_t j = std::max(row.first, column.first); j <= last; ++j)
        sum += row.values[size_t(j - row.first)] * column.values[size_t(j - column.first)];
      // The matrix is symmetric, so only the diagonal and what lies right of it are kept: r = 2, c
      // = 4 goes to slot 10.
      spline.normalBand[size_t(r * kBandWidth + (c - r))] = sum;
    }
  }
}

// Solves the normal equations for one axis into control[1 .. n-2]. The matrix
// is positive definite for these knot vectors, so no pivoting.
void SolveAxis(SpanSpline& spline, const std::vector<double>& rhs, std::vector<double>& control,
               int32_t freeCount, int32_t w) {
  // Elimination overwrites the band, and the second axis still needs it intact.
  std::copy_n(spline.normalBand.begin(), size_t(freeCount * kBandWidth), spline.workBand.begin());
  double* a = spline.workBand.data();
  double* b = spline.normalRhs.data();
  for (int32_t r = 0; r < freeCount; ++r) {
    const BasisRange& range = spline.basis[size_t(r + 1)];
    double sum = 0.0;
    for (int32_t j = range.first; j <= range.last; ++j)
      sum += range.values[size_t(j - range.first)] * rhs[size_t(j)];
    b[r] = sum;
  }
  for (int32_t r = 0; r < freeCount; ++r) {
    const double* pivotRow = a + r * kBandWidth;
    const double pivot = pivotRow[0];
    for (int32_t k = 1; k < w && r + k < freeCount; ++k) {
      // By symmetry this is also the entry below the pivot, which the band does not store.
      const double factor = pivotRow[k];
      b[r + k] -= factor * b[r] / pivot;
      double* target = a + (r + k) * kBandWidth;
      for (int32_t j = 0; j <= w - 1 - k && r + k + j < freeCount; ++j)
        target[j] -= factor * pivotRow[k + j] / pivot;
    }
  }
  // Bottom up, because each row needs the control points after it.
  for (int32_t r = freeCount - 1; r >= 0; --r) {
    const double* row = a + r * kBandWidth;
    double value = b[r];
    for (int32_t k = 1; k < w && r + k < freeCount; ++k) value -= row[k] * control[size_t(r + 1 + k)];
    control[size_t(r + 1)] = value / row[0];
  }
}

}  // namespace

double CubicBasis(const double* u, int32_t i, double t) {
  if (t < u[i] || t >= u[i + 4]) return 0.0;
  double value[4];
  // Half-open spans: a parameter on a knot belongs to the span on its right, and a repeated knot
  // gives an empty span.
  for (int32_t d = 0; d < 4; ++d) value[d] = (u[i + d] <= t && t < u[i + d + 1]) ? 1.0 : 0.0;
  for (int32_t p = 1; p <= 3; ++p) {
    for (int32_t d = 0; d + p <= 3; ++d) {
      const int32_t s = i + d;
      double next = 0.0;
      const double leftSpan = u[s + p] - u[s];
      if (leftSpan > 0.0) next += (t - u[s]) / leftSpan * value[d];
      const double rightSpan = u[s + p + 1] - u[s + 1];
      if (rightSpan > 0.0) next += (u[s + p + 1] - t) / rightSpan * value[d + 1];
      // Ascending d makes the in-place update work: value[d + 1] still holds the lower degree.
      // Knots 0, 1, 2, 3, 4 with t = 2 give 0.5 and 0.5 at degree 2, then 2/3 at degree 3.
      value[d] = next;
    }
  }
  return value[0];
}

void LeastSquaresFit(SpanSpline& spline) {
  const int32_t n = spline.controlCount;
  const int32_t freeCount = n - 2;
  const int32_t w = std::min(freeCount, kBandWidth);
  FillBasis(spline);
  FillPinnedRhs(spline);
  FillNormalBand(spline, freeCount, w);
  SolveAxis(spline, spline.rhsX, spline.controlX, freeCount, w);
  SolveAxis(spline, spline.rhsY, spline.controlY, freeCount, w);
  spline.controlX[0] = spline.start.x;
  spline.controlY[0] = spline.start.y;
  spline.controlX[size_t(n - 1)] = spline.end.x;
  spline.controlY[size_t(n - 1)] = spline.end.y;
}

}  // namespace morvend
