// The crack graph over the contour region and the shortest-path search on it.
#ifndef MORVEND_ROUTE_PATH_SEARCH_H
#define MORVEND_ROUTE_PATH_SEARCH_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

struct SearchNode;
struct NodeTable;

struct PathSearch {
  int32_t width = 0;
  int32_t height = 0;
  int32_t area = 0;
  int32_t latticeWidth = 0;
  int32_t latticeHeight = 0;
  int32_t latticeArea = 0;
  IntRect roi{0, 0, 0, 0};
  Point2d start{0, 0};
  Point2d end{0, 0};
  ByteImage edgeImageA;                                // borrowed
  ByteImage edgeImageB;                                // borrowed
  ByteImage blockingMask;                              // borrowed
  const std::vector<Point2d>* contourPoints = nullptr;  // borrowed
  NodeTable* nodes = nullptr;                           // owned
  HostAllocator* allocator = nullptr;                   // borrowed
};

void Init(PathSearch& search, const std::vector<Point2d>& contourPoints, IntRect roi,
          Point2d start, Point2d end, const ByteImage& edgeImageA, const ByteImage& edgeImageB,
          const ByteImage& blockingMask);
// False when there is no allocator or the node table cannot be created.
bool Prepare(PathSearch& search, HostAllocator* allocator);
// Builds the graph and searches it: 0 with the route's corners (ROI
// coordinates, start side first), 2 (allocation refused) or 6 (no route).
int32_t RunSearch(PathSearch& search, std::vector<Point2d>& route);
// Frees the node table; safe after any of the steps above.
void Release(PathSearch& search);

}  // namespace morvend

#endif
