// What a lattice corner of the contour region gives the crack graph: its
// distances to the two anchors, the costs of the cracks it anchors, and
// which contour points have corners on the lattice at all. Shared by the
// graph built whole (search_graph.h) and the search that links corners as it
// reaches them (lattice_search.h), so that both cost every link alike.
#ifndef MORVEND_ROUTE_CORNER_TERMS_H
#define MORVEND_ROUTE_CORNER_TERMS_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "route/crack_costs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvend {

inline float DistanceTo(Point2d corner, Point2d terminal) {
  const double dx = corner.x - terminal.x, dy = corner.y - terminal.y;
  return float(std::sqrt(dx * dx + dy * dy));
}

// The truncated L1 distance. The anchors may hold any value: it saturates
// instead of overflowing the int32, and NaN counts as far away.
inline int32_t L1To(Point2d corner, Point2d terminal) {
  const double l1 = std::fabs(corner.x - terminal.x) + std::fabs(corner.y - terminal.y);
  constexpr int32_t kFar = std::numeric_limits<int32_t>::max();
  return l1 < double(kFar) ? int32_t(l1) : kFar;
}

// A corner is linked to a terminal whose truncated L1 distance is below 2.
constexpr int32_t kTerminalReach = 2;

// The corner's distances, and the costs of the cracks to its right and
// below it, both of pixel (x, y).
struct CornerTerms {
  float distStart, distEnd;
  float right, down;
};

// The terms of the corner (x, y), which lies in the first W columns and H
// rows: a horizontal crack runs along the response of edgeImageA, a vertical
// one along that of edgeImageB.
inline CornerTerms TermsOfCorner(const CostField& costs, Point2d start, Point2d end, int32_t x,
                                 int32_t y) {
  const Point2d corner{double(x), double(y)};
  const float distStart = DistanceTo(corner, start);
  const float distEnd = DistanceTo(corner, end);
  const uint8_t a = costs.rowsA[y][x], b = costs.rowsB[y][x];
  const AnchorTerms anchor =
      TermsOfAnchor(costs.magnitudes[a][b], distStart, distEnd, costs.threshold, costs.separation);
  return {distStart, distEnd, CostAlong(anchor, a, b), CostAlong(anchor, b, a)};
}

// Only pixels -1 to W-1 (H-1), that is coordinates above -2 and below W (H)
// before truncation toward zero, have a corner inside the lattice's first W
// columns and H rows; the test also keeps NaN and huge values away from the
// integer conversion.
inline bool HasLatticeCorner(Point2d point, int32_t width, int32_t height) {
  return point.x > -2.0 && point.x < double(width) && point.y > -2.0 && point.y < double(height);
}

// The pixel of a contour point, truncated toward zero, when it has a corner
// on the lattice (HasLatticeCorner); false otherwise.
inline bool PixelWithCorner(Point2d point, int32_t width, int32_t height, int32_t& x, int32_t& y) {
#if defined(__SSE2__)
  // Both coordinates in one conversion; NaN and values beyond the int32
  // range become INT32_MIN. A coordinate is inside when it truncates to -1
  // ... W - 1 (H - 1), which is where it lies above -2 and below W (H).
  const __m128i pixel = _mm_cvttpd_epi32(_mm_loadu_pd(&point.x));
  x = _mm_cvtsi128_si32(pixel);
  y = _mm_cvtsi128_si32(_mm_srli_si128(pixel, 4));
  return uint32_t(x) + 1u <= uint32_t(width) && uint32_t(y) + 1u <= uint32_t(height);
#else
  if (!HasLatticeCorner(point, width, height)) return false;
  x = int32_t(point.x), y = int32_t(point.y);
  return true;
#endif
}

// Pixel columns and rows that hold every contour point with a lattice
// corner, within -1 ... W - 1 and -1 ... H - 1; empty (max below min) when
// no point has a number for both coordinates.
struct PixelBounds {
  int32_t minX, minY, maxX, maxY;
  bool Empty() const { return maxX < minX; }
};

// The box of all the points, NaN left out, clamped to the pixels with
// lattice corners: every point inside it that has one lies inside, and
// clamping before the truncation keeps them there (truncation keeps order).
// A point without a corner may widen the box, never narrow it.
inline PixelBounds ContourPixelBounds(const std::vector<Point2d>& points, int32_t width,
                                      int32_t height) {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;
#if defined(__SSE2__)
  // The second operand of min and max is taken when either is NaN.
  __m128d low = _mm_set1_pd(minX), high = _mm_set1_pd(maxX);
  for (const Point2d& point : points) {
    const __m128d xy = _mm_loadu_pd(&point.x);
    low = _mm_min_pd(xy, low);
    high = _mm_max_pd(xy, high);
  }
  alignas(16) double lows[2], highs[2];
  _mm_store_pd(lows, low);
  _mm_store_pd(highs, high);
  minX = lows[0], minY = lows[1], maxX = highs[0], maxY = highs[1];
#else
  for (const Point2d& point : points) {
    minX = point.x < minX ? point.x : minX;
    minY = point.y < minY ? point.y : minY;
    maxX = point.x > maxX ? point.x : maxX;
    maxY = point.y > maxY ? point.y : maxY;
  }
#endif
  if (!(minX <= maxX && minY <= maxY)) return {width, height, -2, -2};
  const auto pixel = [](double v, int32_t size) { return int32_t(std::clamp(v, -1.5, double(size) - 0.5)); };
  return {pixel(minX, width), pixel(minY, height), pixel(maxX, width), pixel(maxY, height)};
}

}  // namespace morvend

#endif
