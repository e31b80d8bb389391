#include "route/search_graph.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "entry/parallel_team.h"
#include "route/crack_costs.h"

namespace morvend {
namespace {

struct TerminalDistance {
  float euclidean;
  int32_t l1;  // truncated
};

// The anchors may hold any value: the truncated L1 distance saturates instead
// of overflowing the int32, and NaN counts as far away.
TerminalDistance DistanceTo(Point2d corner, Point2d terminal) {
  const double dx = corner.x - terminal.x, dy = corner.y - terminal.y;
  const double l1 = std::fabs(dx) + std::fabs(dy);
  constexpr int32_t kFar = std::numeric_limits<int32_t>::max();
  return {float(std::sqrt(dx * dx + dy * dy)), l1 < double(kFar) ? int32_t(l1) : kFar};
}

// Lattice neighbours in the order up, left, right, down. A neighbour counts
// when it is a node and the crack to it borders a contour pixel: the four
// pixels around the corner are read once, and a neighbour's index only
// when its crack borders one of them.
void FindLatticeNeighbours(const PathSearch& search, const IntImage& cornerIndex,
                           const ByteImage& contourPixels, int32_t x, int32_t y,
                           SearchNode& node) {
  const auto link = [&](int32_t nx, int32_t ny, bool cracked) {
    if (!cracked || nx < 0 || ny < 0 || nx >= search.latticeWidth || ny >= search.latticeHeight) return;
    const int32_t index = cornerIndex.At(nx, ny);
    if (index != -1) AppendLink(node, index);
  };
  // The four pixels that meet at the corner: above left, above, left and
  // its own (pixel (x, y), below right).
  const uint8_t* row = y >= 0 ? contourPixels.rows[y] : nullptr;
  const uint8_t* rowAbove = y >= 1 ? contourPixels.rows[y - 1] : nullptr;
  const bool upLeft = rowAbove != nullptr && x >= 1 && rowAbove[x - 1] != 0;
  const bool up = rowAbove != nullptr && x >= 0 && rowAbove[x] != 0;
  const bool left = row != nullptr && x >= 1 && row[x - 1] != 0;
  const bool here = row != nullptr && x >= 0 && row[x] != 0;
  link(x, y - 1, up || upLeft);
  link(x - 1, y, left || upLeft);
  link(x + 1, y, here || up);
  link(x, y + 1, here || left);
}

void ClearLinks(SearchNode& node) {
  node.neighbourCount = 0;
  std::fill_n(node.neighbours, kMaxNeighbours, -1);
  std::fill_n(node.costs, kMaxNeighbours, 0.0f);
}

// Links a corner and a terminal both ways, or neither when the terminal's
// list is full.
void LinkToTerminal(SearchNode& terminal, int32_t terminalIndex, SearchNode& corner,
                    int32_t cornerIndex) {
#pragma omp critical
  {
    if (AppendLink(terminal, cornerIndex)) AppendLink(corner, terminalIndex);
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
  const int32_t width = search.width, height = search.height;
  int32_t minX = width, minY = height, maxX = -2, maxY = -2;
  for (const Point2d& point : *search.contourPoints) {
    if (!(point.x > -2.0 && point.x < double(width) && point.y > -2.0 &&
          point.y < double(height))) {
      continue;
    }
    const auto x = int32_t(point.x), y = int32_t(point.y);
    minX = std::min(minX, x);
    maxX = std::max(maxX, x);
    minY = std::min(minY, y);
    maxY = std::max(maxY, y);
  }
  if (maxX < minX) return {0, 0, 0, 0};
  // Corners lie at x ... x + 1 of their pixel; lookups one point further.
  return {std::max(minX - 1, 0), std::max(minY - 1, 0),
          std::min(maxX + 3, search.latticeWidth), std::min(maxY + 3, search.latticeHeight)};
}

}  // namespace

bool AppendLink(SearchNode& node, int32_t neighbour) {
  if (node.neighbourCount >= kMaxNeighbours) return false;
  node.neighbours[node.neighbourCount++] = neighbour;
  return true;
}

void CollectCorners(const PathSearch& search, IntImage& cornerIndex, ByteImage& contourPixels,
                    std::vector<Point2d>& corners) {
  static constexpr int32_t kCornerDx[4] = {0, 1, 1, 0};
  static constexpr int32_t kCornerDy[4] = {0, 0, 1, 1};
  const int32_t width = search.width, height = search.height;
  corners.clear();
  corners.reserve(4 * search.contourPoints->size());
  for (const Point2d& point : *search.contourPoints) {
    // Only pixels -1 to W-1 (H-1), that is coordinates above -2 and below W
    // (H) before truncation, have a corner inside; the test also keeps NaN
    // and huge values away from the integer conversion.
    if (!(point.x > -2.0 && point.x < double(width) && point.y > -2.0 &&
          point.y < double(height))) {
      continue;
    }
    const auto x = int32_t(point.x), y = int32_t(point.y);  // toward zero
    for (int32_t k = 0; k < 4; ++k) {
      const int32_t cx = x + kCornerDx[k], cy = y + kCornerDy[k];
      // The last lattice row and column are never nodes.
      if (cx < 0 || cy < 0 || cx >= width || cy >= height) continue;
      if (search.blockingMask.At(cx, cy) != 0) continue;
      if (k == 0) contourPixels.At(cx, cy) = 1;
      int32_t& index = cornerIndex.At(cx, cy);
      if (index == -1) {
        corners.push_back({double(cx), double(cy)});
        index = int32_t(corners.size());
      }
    }
  }
}

int32_t LinkNodes(PathSearch& search, const std::vector<Point2d>& corners,
                  const IntImage& cornerIndex, const ByteImage& contourPixels) {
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
  const Point2d start = search.start, end = search.end;
  const int32_t cornerCount = endIndex - 1;

  // Waking a team costs more than linking a few thousand corners on one
  // thread (and far more when the machine is busy): the team follows the
  // work and what teams paid before. The result is the same for any team
  // (the terminal lists are sorted below).
  const TeamRun team(ParallelLoop::kNodeLinking, cornerCount);
#pragma omp parallel for schedule(static) num_threads(team.Threads())
  for (int32_t i = 0; i < cornerCount; ++i) {
    SearchNode& node = nodes[i + 1];
    const Point2d corner = corners[size_t(i)];
    node.position = corner;
    ClearLinks(node);
    FindLatticeNeighbours(search, cornerIndex, contourPixels, int32_t(corner.x),
                          int32_t(corner.y), node);
    const TerminalDistance toStart = DistanceTo(corner, start);
    const TerminalDistance toEnd = DistanceTo(corner, end);
    node.distStart = toStart.euclidean;
    node.l1Start = toStart.l1;
    node.nearStart = toStart.l1 < 2;
    node.distEnd = toEnd.euclidean;
    node.l1End = toEnd.l1;
    node.nearEnd = toEnd.l1 < 2 && !node.nearStart;  // near both: linked to the start only
    if (node.nearStart) {
      LinkToTerminal(startNode, kStartNode, node, i + 1);
    } else if (node.nearEnd) {
      LinkToTerminal(endNode, endIndex, node, i + 1);
    }
  }

  // Workers reach the critical section in no fixed order; the search breaks
  // ties by push order and keeps a node's first key, so an unordered list
  // could change the route's cost between runs. Index order is the order one
  // thread produces.
  std::sort(startNode.neighbours, startNode.neighbours + startNode.neighbourCount);
  std::sort(endNode.neighbours, endNode.neighbours + endNode.neighbourCount);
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

  std::vector<Point2d> corners;
  CollectCorners(search, cornerIndex.get(), contourPixels.get(), corners);
  if (int32_t code = LinkNodes(search, corners, cornerIndex.get(), contourPixels.get())) {
    return code;
  }
  cornerIndex.Free();  // not needed by the costs: keep the peak low
  contourPixels.Free();
  return ComputeCosts(search);
}

}  // namespace morvend
