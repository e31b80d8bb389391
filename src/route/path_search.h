// The crack graph over the contour region and the shortest-path search on it.
// Nodes are the pixel-corner lattice points of the contour pixels plus two
// terminal nodes for the anchors; links run along pixel sides (cracks).
#ifndef MORVEND_ROUTE_PATH_SEARCH_H
#define MORVEND_ROUTE_PATH_SEARCH_H

#include <cstdint>
#include <vector>

#include "contour/follow_contour.h"
#include "edges/edge_map.h"
#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

// A corner uses at most 5 entries (four lattice neighbours and one terminal
// link), a terminal node at most 8 (lattice points within L1 distance 2).
constexpr int32_t kMaxNeighbours = 15;
constexpr int32_t kStartNode = 0;  // the end node is count - 1
// Costs at or above this mark a link the search never takes.
constexpr float kClosedCost = 1e9f;

struct SearchNode {
  uint8_t nearStart;       // l1Start < 2
  uint8_t nearEnd;         // l1End < 2 and not near the start
  uint8_t neighbourCount;  // valid entries in neighbours
  int32_t l1Start;         // trunc(|x - S.x| + |y - S.y|)
  int32_t l1End;
  float distStart;  // Euclidean distance to S
  float distEnd;
  Point2d position;                    // the lattice corner
  int32_t neighbours[kMaxNeighbours];  // -1 past neighbourCount
  float costs[kMaxNeighbours];         // costs[i]: link to neighbours[i]; 0 past the count
};

// Node 0 is the start, 1..N the corners in collection order, N + 1 the end.
struct NodeTable {
  int32_t count = 0;
  SearchNode* array = nullptr;  // host-allocated, count entries
};

struct PathSearch {
  int32_t width = 0;
  int32_t height = 0;
  int32_t latticeWidth = 0;
  int32_t latticeHeight = 0;
  IntRect roi{0, 0, 0, 0};
  Point2d start{0, 0};
  Point2d end{0, 0};
  ByteImage edgeImageA;                                 // borrowed
  ByteImage edgeImageB;                                 // borrowed
  ByteImage blockingMask;                               // borrowed
  const std::vector<Point2d>* contourPoints = nullptr;  // borrowed
  // Borrowed; when it exists it stands for the contour points (in the
  // lattice search; the graph built whole reads the points).
  const ChosenRegion* region = nullptr;
  NodeTable* nodes = nullptr;                           // owned
  HostAllocator* allocator = nullptr;                   // borrowed
};

// Resets `search` to the given inputs, which it borrows.
void DescribeSearch(PathSearch& search, const std::vector<Point2d>& contourPoints, IntRect roi,
                    Point2d start, Point2d end, const ByteImage& edgeImageA,
                    const ByteImage& edgeImageB, const ByteImage& blockingMask);
// Takes the allocator and derives the lattice size; false without one.
bool TakeAllocator(PathSearch& search, HostAllocator* allocator);
// Takes the allocator, derives the lattice size and creates the (empty) node
// table. False when there is no allocator or the table cannot be created.
bool CreateNodeTable(PathSearch& search, HostAllocator* allocator);
// Builds the graph and searches it: kMorvendOk with the route's corners (ROI
// coordinates, start side first), kMorvendAllocatorRefused or kMorvendNoRoute.
int32_t RunSearch(PathSearch& search, std::vector<Point2d>& route);
// Fills the node table: kMorvendOk, kMorvendAllocatorRefused, or
// kMorvendFailure before CreateNodeTable. The working images are freed
// before it returns.
int32_t BuildGraph(PathSearch& search);
// Frees the node table; safe after any of the steps above.
void FreeNodeTable(PathSearch& search);

// One search that frees its node table on every way out.
class ScopedPathSearch {
 public:
  ScopedPathSearch() = default;
  ScopedPathSearch(const ScopedPathSearch&) = delete;
  ScopedPathSearch& operator=(const ScopedPathSearch&) = delete;
  ~ScopedPathSearch() { FreeNodeTable(search_); }
  PathSearch& get() { return search_; }

 private:
  PathSearch search_;
};

// The route stage as one call: the shortest route over the contour's cracks
// from snapStart to snapEnd, kept off the blocking mask, costed from the
// edge images' two response planes. The route's corners (ROI coordinates,
// start side first), kMorvendFailure when there is no allocator, or
// RunSearch's codes. The route is RunSearch's, found without building the
// whole graph (lattice_search.h).
StageResult<std::vector<Point2d>> FindRoute(const SmearContext& context, const EdgeImages& edges,
                                            const ContourResult& contour,
                                            const ByteImage& blockingMask);

}  // namespace morvend

#endif
