// What a lattice corner of the contour region gives the crack graph: its
// distances to the two anchors, the costs of the cracks it anchors, and
// which contour points have corners on the lattice at all. Shared by the
// graph built whole (search_graph.h) and the search that links corners as it
// reaches them (lattice_search.h), so that both cost every link alike.
#ifndef MORVEND_ROUTE_CORNER_TERMS_H
#define MORVEND_ROUTE_CORNER_TERMS_H

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "route/crack_costs.h"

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
  const AnchorTerms anchor =
      TermsOfAnchor(costs.rowsM[y][x], distStart, distEnd, costs.threshold, costs.separation);
  const uint8_t a = costs.rowsA[y][x], b = costs.rowsB[y][x];
  return {distStart, distEnd, CostAlong(anchor, a, b), CostAlong(anchor, b, a)};
}

// Only pixels -1 to W-1 (H-1), that is coordinates above -2 and below W (H)
// before truncation toward zero, have a corner inside the lattice's first W
// columns and H rows; the test also keeps NaN and huge values away from the
// integer conversion.
inline bool HasLatticeCorner(Point2d point, int32_t width, int32_t height) {
  return point.x > -2.0 && point.x < double(width) && point.y > -2.0 && point.y < double(height);
}

// The smallest and largest pixel column and row of the contour points that
// have a lattice corner; empty (max below min) without such points.
struct PixelBounds {
  int32_t minX, minY, maxX, maxY;
  bool Empty() const { return maxX < minX; }
};

inline PixelBounds ContourPixelBounds(const std::vector<Point2d>& points, int32_t width,
                                      int32_t height) {
  PixelBounds bounds{width, height, -2, -2};
  for (const Point2d& point : points) {
    if (!HasLatticeCorner(point, width, height)) continue;
    const auto x = int32_t(point.x), y = int32_t(point.y);
    bounds.minX = x < bounds.minX ? x : bounds.minX;
    bounds.maxX = x > bounds.maxX ? x : bounds.maxX;
    bounds.minY = y < bounds.minY ? y : bounds.minY;
    bounds.maxY = y > bounds.maxY ? y : bounds.maxY;
  }
  return bounds;
}

}  // namespace morvend

#endif
