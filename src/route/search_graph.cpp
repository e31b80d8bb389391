#include "route/search_graph.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "entry/parallel_team.h"
#include "entry/working_memory.h"
#include "route/corner_terms.h"

namespace morvend {
namespace {

// What linking one corner reads, copied into each worker's own record: the
// compiler then keeps it in registers instead of reloading it after every
// store into the node table.
struct LinkInputs {
  const int32_t* const* cornerIndex;     // rows of the corner index image
  const uint8_t* const* contourPixels;  // rows of the contour-pixel image
  Point2d start, end;
  CostField costs;
  // Per corner, node i + 1 at terms[i], worked out in a first pass: a crack
  // costs the same both ways, and the corner below or to the right finds it
  // here by index, in a table a tenth the size of the node table (reading
  // the anchor's node instead missed the cache on large regions).
  const CornerTerms* terms;
};

// Lattice neighbours in the order up, left, right, down, written over the
// node's cleared list with the costs of their cracks. A neighbour counts
// when it is a node and the crack to it borders a contour pixel: the four
// pixels around the corner are read once, and a neighbour's index only
// when its crack borders one of them. The corner lies in the first W
// columns and H rows (CollectCorners), so the right and lower neighbours
// are inside the lattice, and a crack up or left borders a pixel only where
// that neighbour is inside too. A crack's anchor is its left or upper end:
// the corner above or to the left for the first two, this one for the
// others.
inline void FindLatticeNeighbours(const LinkInputs& in, int32_t x, int32_t y, const CornerTerms& own,
                                  SearchNode& node) {
  // The four pixels that meet at the corner: above left, above, left and
  // its own (pixel (x, y), below right).
  const uint8_t* row = in.contourPixels[y];
  const uint8_t* rowAbove = y >= 1 ? in.contourPixels[y - 1] : nullptr;
  const bool upLeft = rowAbove != nullptr && x >= 1 && rowAbove[x - 1] != 0;
  const bool up = rowAbove != nullptr && rowAbove[x] != 0;
  const bool left = x >= 1 && row[x - 1] != 0;
  const bool here = row[x] != 0;
  int32_t count = 0;
  const auto link = [&](int32_t index, auto cost) {
    if (index == -1) return;
    node.neighbours[count] = index;
    node.costs[count++] = cost(index);
  };
  if (up || upLeft) link(in.cornerIndex[y - 1][x], [&](int32_t n) { return in.terms[n - 1].down; });
  if (left || upLeft) link(in.cornerIndex[y][x - 1], [&](int32_t n) { return in.terms[n - 1].right; });
  if (here || up) link(in.cornerIndex[y][x + 1], [&](int32_t) { return own.right; });
  if (here || left) link(in.cornerIndex[y + 1][x], [&](int32_t) { return own.down; });
  node.neighbourCount = uint8_t(count);
}

// No links: every neighbour -1, every cost 0 (all bits clear).
void ClearLinks(SearchNode& node) {
  node.neighbourCount = 0;
  std::memset(node.neighbours, 0xFF, sizeof node.neighbours);
  std::memset(node.costs, 0, sizeof node.costs);
}

// Links a corner and a terminal both ways, or neither when the terminal's
// list is full; the corner's link costs `cost` (the terminal's are set once
// its list is complete).
void LinkToTerminal(SearchNode& terminal, int32_t terminalIndex, SearchNode& corner,
                    int32_t cornerIndex, float cost) {
  bool linked = false;
#pragma omp critical
  {
    linked = AppendLink(terminal, cornerIndex);
  }
  if (linked && AppendLink(corner, terminalIndex)) corner.costs[corner.neighbourCount - 1] = cost;
}

// start -> n costs l1Start(n)^2, end -> n l1End(n)^2.
void CostTerminalLinks(SearchNode* nodes, SearchNode& terminal, bool isStart) {
  for (int32_t k = 0; k < terminal.neighbourCount; ++k) {
    const SearchNode& corner = nodes[terminal.neighbours[k]];
    terminal.costs[k] = SquaredL1(isStart ? corner.l1Start : corner.l1End);
  }
}

// A half-open box of lattice points.
struct LatticeBox {
  int32_t x0, y0, x1, y1;
};

// The lattice points that corner collection and linking may read or write:
// the corners of the contour pixels that have one inside the lattice (the
// same test as CollectCorners), grown by one point on each side for the
// neighbour lookups, clipped to the lattice. Empty without such pixels.
LatticeBox ContourBox(const PathSearch& search) {
  const PixelBounds bounds = ContourPixelBounds(*search.contourPoints, search.width, search.height);
  if (bounds.Empty()) return {0, 0, 0, 0};
  // Corners lie at x ... x + 1 of their pixel; lookups one point further.
  return {std::max(bounds.minX - 1, 0), std::max(bounds.minY - 1, 0),
          std::min(bounds.maxX + 3, search.latticeWidth), std::min(bounds.maxY + 3, search.latticeHeight)};
}

}  // namespace

bool AppendLink(SearchNode& node, int32_t neighbour) {
  if (node.neighbourCount >= kMaxNeighbours) return false;
  node.neighbours[node.neighbourCount++] = neighbour;
  return true;
}

void CollectCorners(const PathSearch& search, IntImage& cornerIndex, ByteImage& contourPixels,
                    std::vector<Point2d>& corners) {
  const int32_t width = search.width, height = search.height;
  const uint8_t* const* blocked = search.blockingMask.rows;
  int32_t* const* index = cornerIndex.rows;
  uint8_t* const* pixels = contourPixels.rows;
  corners.clear();
  corners.reserve(4 * search.contourPoints->size());
  // A corner becomes node (corners so far) + 1 the first time it is seen.
  const auto collectAt = [&](int32_t& slot, int32_t cx, int32_t cy) {
    if (slot == -1) {
      corners.push_back({double(cx), double(cy)});
      slot = int32_t(corners.size());
    }
  };
  const auto collect = [&](int32_t cx, int32_t cy) { collectAt(index[cy][cx], cx, cy); };
  for (const Point2d& point : *search.contourPoints) {
    if (!HasLatticeCorner(point, width, height)) continue;
    const auto x = int32_t(point.x), y = int32_t(point.y);  // toward zero
    // The corners (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1) in this
    // order; the last lattice row and column are never nodes. Mostly all
    // four are inside and open: then the rows are read once for all four.
    if (x >= 0 && y >= 0 && x + 1 < width && y + 1 < height) {
      const uint8_t* maskTop = blocked[y] + x;
      const uint8_t* maskBottom = blocked[y + 1] + x;
      if ((maskTop[0] | maskTop[1] | maskBottom[0] | maskBottom[1]) == 0) {
        pixels[y][x] = 1;
        int32_t* top = index[y] + x;
        int32_t* bottom = index[y + 1] + x;
        collectAt(top[0], x, y);
        collectAt(top[1], x + 1, y);
        collectAt(bottom[1], x + 1, y + 1);
        collectAt(bottom[0], x, y + 1);
        continue;
      }
    }
    const bool leftIn = x >= 0, rightIn = x + 1 < width;
    const bool topIn = y >= 0, bottomIn = y + 1 < height;
    if (topIn) {
      const uint8_t* maskRow = blocked[y];
      if (leftIn && maskRow[x] == 0) {
        pixels[y][x] = 1;  // the pixel's own corner is open
        collect(x, y);
      }
      if (rightIn && maskRow[x + 1] == 0) collect(x + 1, y);
    }
    if (bottomIn) {
      const uint8_t* maskRow = blocked[y + 1];
      if (rightIn && maskRow[x + 1] == 0) collect(x + 1, y + 1);
      if (leftIn && maskRow[x] == 0) collect(x, y + 1);
    }
  }
}

int32_t LinkNodes(PathSearch& search, const std::vector<Point2d>& corners,
                  const IntImage& cornerIndex, const ByteImage& contourPixels,
                  const CostField& costs) {
  NodeTable& table = *search.nodes;
  const int64_t count = int64_t(corners.size()) + 2;
  if (count <= 0 || count > std::numeric_limits<int32_t>::max() ||
      uint64_t(count) * sizeof(SearchNode) > std::numeric_limits<uint32_t>::max()) {
    return kMorvendAllocatorRefused;
  }
  auto* nodes = static_cast<SearchNode*>(
      search.allocator->Allocate(uint32_t(uint64_t(count) * sizeof(SearchNode))));
  if (nodes == nullptr) return kMorvendAllocatorRefused;
  table.array = nodes;
  table.count = int32_t(count);

  const int32_t endIndex = table.count - 1;
  SearchNode& startNode = nodes[kStartNode];
  SearchNode& endNode = nodes[endIndex];
  ClearLinks(startNode);
  ClearLinks(endNode);
  const int32_t cornerCount = endIndex - 1;

  // Waking a team costs more than linking a few thousand corners on one
  // thread (and far more when the machine is busy): the team follows the
  // work and what teams paid before. The result is the same for any team
  // (the terminal lists are sorted below).
  KeptVector<std::vector<CornerTerms, UninitialisedAllocator<CornerTerms>>> keptTerms(
      KeptBuffer::kCornerTerms, size_t(std::max(cornerCount, 1)));
  CornerTerms* terms = keptTerms->data();
  const LinkInputs shared{cornerIndex.rows, contourPixels.rows, search.start, search.end, costs, terms};
  const TeamRun team(ParallelLoop::kNodeLinking, cornerCount);
#pragma omp parallel num_threads(team.Threads())
  {
    const LinkInputs in = shared;
#pragma omp for schedule(static)
    for (int32_t i = 0; i < cornerCount; ++i) {
      const Point2d corner = corners[size_t(i)];
      terms[size_t(i)] = TermsOfCorner(in.costs, in.start, in.end, int32_t(corner.x), int32_t(corner.y));
    }
#pragma omp for schedule(static)
    for (int32_t i = 0; i < cornerCount; ++i) {
      SearchNode& node = nodes[i + 1];
      const Point2d corner = corners[size_t(i)];
      node.position = corner;
      ClearLinks(node);
      const CornerTerms own = in.terms[i];
      const int32_t l1Start = L1To(corner, in.start), l1End = L1To(corner, in.end);
      node.distStart = own.distStart;
      node.l1Start = l1Start;
      node.nearStart = l1Start < 2;
      node.distEnd = own.distEnd;
      node.l1End = l1End;
      node.nearEnd = l1End < 2 && !node.nearStart;  // near both: linked to the start only
      FindLatticeNeighbours(in, int32_t(corner.x), int32_t(corner.y), own, node);
      if (node.nearStart) {
        LinkToTerminal(startNode, kStartNode, node, i + 1, SquaredL1(l1Start));
      } else if (node.nearEnd) {
        LinkToTerminal(endNode, endIndex, node, i + 1, SquaredL1(l1End));
      }
    }
  }

  // Workers reach the critical section in no fixed order; the search breaks
  // ties by push order and keeps a node's first key, so an unordered list
  // could change the route's cost between runs. Index order is the order one
  // thread produces.
  std::sort(startNode.neighbours, startNode.neighbours + startNode.neighbourCount);
  std::sort(endNode.neighbours, endNode.neighbours + endNode.neighbourCount);
  CostTerminalLinks(nodes, startNode, true);
  CostTerminalLinks(nodes, endNode, false);
  return kMorvendOk;
}

int32_t BuildGraph(PathSearch& search) {
  if (search.nodes == nullptr || search.allocator == nullptr) return kMorvendFailure;
  NodeTable& table = *search.nodes;
  if (table.array != nullptr) search.allocator->Free(table.array);
  table = NodeTable{};

  ScopedIntImage cornerIndex(search.allocator);
  ScopedByteImage contourPixels(search.allocator);
  if (!cornerIndex.Allocate(search.latticeWidth, search.latticeHeight) ||
      !contourPixels.Allocate(search.latticeWidth, search.latticeHeight)) {
    return kMorvendAllocatorRefused;
  }
  // Corners exist only at contour pixels, and every lookup lies within one
  // lattice step of a corner: only that box is cleared, not the whole
  // lattice (megabytes for a large ROI, mostly never touched).
  const LatticeBox box = ContourBox(search);
  for (int32_t y = box.y0; y < box.y1; ++y) {
    const auto columns = size_t(box.x1 - box.x0);
    std::memset(&cornerIndex.get().At(box.x0, y), 0xFF, columns * sizeof(int32_t));  // -1
    std::memset(&contourPixels.get().At(box.x0, y), 0, columns);
  }

  // Reserved by CollectCorners: room for four corners a contour point.
  KeptVector<std::vector<Point2d>> corners(KeptBuffer::kGraphCorners, 4 * search.contourPoints->size(), true);
  CollectCorners(search, cornerIndex.get(), contourPixels.get(), *corners);
  return LinkNodes(search, *corners, cornerIndex.get(), contourPixels.get(), PrepareCostField(search));
}

}  // namespace morvend
