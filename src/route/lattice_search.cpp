#include "route/lattice_search.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#include "entry/working_memory.h"
#include "contour/chosen_region.h"
#include "route/corner_terms.h"
#include "route/min_heap.h"
#include "route/shortest_path.h"

namespace morvend {
namespace {

// One byte a cell over the box of pixels the search may look at. The cell
// of pixel (x, y) also stands for the lattice corner at the pixel's top
// left, (x, y).
constexpr uint8_t kMember = 1;   // a contour point lies in the pixel
constexpr uint8_t kBlocked = 2;  // the corner is never a node: masked, or outside the first W columns and H rows
constexpr uint8_t kReached = 4;  // the corner has a label
constexpr uint8_t kSettled = 8;  // the corner has left the queue
constexpr uint8_t kCosted = 16;  // the costs of the cracks the corner anchors are known

// The predecessor of the corners linked to the start, and the end node's
// entry in the queue; no cell has a negative index.
constexpr int32_t kStartEntry = -2;
constexpr int32_t kEndEntry = -3;

// The cells of the pixels from two columns and rows before the contour
// pixels to two after them: a node is a corner of a contour pixel, and
// settling one reads the pixels around its neighbours, one step further.
struct Cells {
  uint8_t* cell = nullptr;
  int32_t originX = 0, originY = 0;  // the pixel of cell 0
  int32_t stride = 0, rows = 0;

  ptrdiff_t At(int32_t x, int32_t y) const {
    return ptrdiff_t(y - originY) * stride + (x - originX);
  }
  // A pixel of the contour whose own corner is a node.
  bool ContourPixel(ptrdiff_t c) const { return (cell[c] & (kMember | kBlocked)) == kMember; }
  // An open corner, in the first W columns and H rows, of a contour pixel.
  bool Node(ptrdiff_t c) const {
    if ((cell[c] & kBlocked) != 0) return false;
    return ((cell[c] | cell[c - 1] | cell[c - stride] | cell[c - stride - 1]) & kMember) != 0;
  }
};

// Every cell's kBlocked from the mask, nothing else set.
void MarkBlocked(const Cells& cells, const ByteImage& mask, int32_t width, int32_t height) {
  for (int32_t r = 0; r < cells.rows; ++r) {
    uint8_t* row = cells.cell + ptrdiff_t(r) * cells.stride;
    const int32_t y = cells.originY + r;
    if (y < 0 || y >= height) {
      std::memset(row, kBlocked, size_t(cells.stride));
      continue;
    }
    // Columns before 0 and from W on are outside; the rest copy the mask.
    const int32_t from = std::clamp(-cells.originX, 0, cells.stride);
    const int32_t to = std::clamp(width - cells.originX, from, cells.stride);
    std::memset(row, kBlocked, size_t(from));
    const uint8_t* maskRow = mask.rows[y];
    for (int32_t i = from; i < to; ++i) row[i] = maskRow[cells.originX + i] != 0 ? kBlocked : 0;
    std::memset(row + to, kBlocked, size_t(cells.stride - to));
  }
}

// The corners linked to the start are those within reach of it; the start
// node lists them in the order corner collection numbers them, the order in
// which they first turn up as corners of the contour points. Only the
// pixels around the start are watched for that while the points are marked.
struct StartWatch {
  static constexpr int32_t kSide = kGrowthOrderSide;  // pixels x - 2 ... x + 2 around the start's pixel x
  static constexpr size_t kUnseen = kNotInRegion;
  bool watching = false;
  // The first watched pixel; without a start near the lattice, one that no
  // point's pixel comes near.
  int32_t x0 = std::numeric_limits<int32_t>::min() / 2, y0 = x0;
  size_t first[kSide][kSide];  // the first point in each pixel

  StartWatch(Point2d start, int32_t width, int32_t height) {
    for (auto& row : first) std::fill(std::begin(row), std::end(row), kUnseen);
    // A corner within reach lies less than 2 from the start on each axis;
    // far outside the lattice (or NaN) nothing is.
    if (!(start.x > -8.0 && start.x < width + 8.0 && start.y > -8.0 && start.y < height + 8.0)) return;
    watching = true;
    x0 = int32_t(std::floor(start.x)) - 2;
    y0 = int32_t(std::floor(start.y)) - 2;
  }
  // x and y lie in -1 ... W - 1 and -1 ... H - 1.
  void See(int32_t x, int32_t y, size_t point) {
    const uint32_t dx = uint32_t(x) - uint32_t(x0), dy = uint32_t(y) - uint32_t(y0);
    if (dx < uint32_t(kSide) && dy < uint32_t(kSide) && first[dy][dx] == kUnseen) first[dy][dx] = point;
  }
  // Where the corner (x, y) first turned up: the first point whose pixel
  // has it, times four, plus its place among that pixel's corners, visited
  // (x, y), (x + 1, y), (x + 1, y + 1), (x, y + 1).
  size_t FirstSeen(int32_t x, int32_t y) const {
    const struct {
      int32_t px, py;
      size_t slot;
    } pixels[4] = {{x, y, 0}, {x - 1, y, 1}, {x - 1, y - 1, 2}, {x, y - 1, 3}};
    size_t best = kUnseen;
    for (const auto& p : pixels) {
      const size_t seen = first[p.py - y0][p.px - x0];
      if (seen != kUnseen) best = std::min(best, seen * 4 + p.slot);
    }
    return best;
  }
};

// The region's pixels (all inside the lattice's first W columns and H
// rows) marked kMember, row by row over its box, and the start's watch
// taken from the order its growth kept; the watch's block must be the
// region's (RegionOrderFits).
void MarkRegion(const Cells& cells, const ChosenRegion& region, StartWatch& watch) {
  for (int32_t y = region.minY; y <= region.maxY; ++y) {
    const uint8_t* labels = region.labels.rows[y];
    const uint8_t* const from = labels + region.minX;
    uint8_t* const row = cells.cell + cells.At(region.minX, y);
    const uint8_t label = region.label;
    const int32_t count = region.maxX - region.minX + 1;
    for (int32_t i = 0; i < count; ++i) row[i] |= from[i] == label ? kMember : 0;
  }
  if (!watch.watching) return;
  for (int32_t j = 0; j < StartWatch::kSide; ++j)
    for (int32_t i = 0; i < StartWatch::kSide; ++i) watch.first[j][i] = region.order[j][i];
}

// Whether the region can stand for its pixel list here: it covers the
// search's lattice, and the order it kept is that of the block the start
// watches.
bool RegionOrderFits(const ChosenRegion& region, const StartWatch& watch, int32_t width, int32_t height) {
  if (region.labels.rowLength != width || region.labels.rowCount != height) return false;
  return !watch.watching || (region.orderOrigin.x == watch.x0 && region.orderOrigin.y == watch.y0);
}

// The largest box of cells searched on the lattice (96 MB of labels, queue
// and crack costs; a box of 2000 x 2000 pixels).
constexpr int64_t kLargestLattice = int64_t(4) << 20;

struct StartLink {
  size_t order;
  ptrdiff_t cell;
  float cost;
};

// The start node's links in its list order: the nodes within reach of the
// start, each costing its truncated L1 distance squared.
int32_t StartLinks(const Cells& cells, const StartWatch& watch, const PixelBounds& bounds, Point2d start,
                   std::array<StartLink, 16>& links) {
  int32_t count = 0;
  if (!watch.watching) return 0;
  for (int32_t y = watch.y0 + 1; y <= watch.y0 + 4; ++y) {
    for (int32_t x = watch.x0 + 1; x <= watch.x0 + 4; ++x) {
      // Nodes are corners of the contour pixels.
      if (x < bounds.minX || x > bounds.maxX + 1 || y < bounds.minY || y > bounds.maxY + 1) continue;
      const ptrdiff_t c = cells.At(x, y);
      if (!cells.Node(c)) continue;
      const int32_t l1 = L1To({double(x), double(y)}, start);
      if (l1 >= kTerminalReach) continue;
      links[size_t(count++)] = {watch.FirstSeen(x, y), c, SquaredL1(l1)};
    }
  }
  std::sort(links.begin(), links.begin() + count,
            [](const StartLink& a, const StartLink& b) { return a.order < b.order; });
  return count;
}

}  // namespace

int32_t SearchLattice(const PathSearch& search, std::vector<Point2d>& route) {
  route.clear();
  if (search.allocator == nullptr || search.contourPoints == nullptr) return kMorvendFailure;
  const int32_t width = search.width, height = search.height;
  StartWatch watch(search.start, width, height);
  // The chosen region stands for its pixel list where it can; elsewhere the
  // list is made from it.
  const ChosenRegion* region = search.region != nullptr && search.region->Exists() ? search.region : nullptr;
  std::vector<Point2d> listed;
  if (region != nullptr && !RegionOrderFits(*region, watch, width, height)) {
    listed = RegionPoints(*region);
    region = nullptr;
  }
  const std::vector<Point2d>& points = search.region != nullptr && search.region->Exists() ? listed : *search.contourPoints;
  const PixelBounds bounds = region != nullptr ? PixelBounds{region->minX, region->minY, region->maxX, region->maxY}
                                               : ContourPixelBounds(points, width, height);
  if (bounds.Empty()) return kMorvendNoRoute;  // no corners: nothing links the anchors

  Cells cells;
  cells.originX = bounds.minX - 2;
  cells.originY = bounds.minY - 2;
  cells.stride = bounds.maxX - bounds.minX + 5;
  cells.rows = bounds.maxY - bounds.minY + 5;
  const int64_t cellCount = int64_t(cells.stride) * cells.rows;
  if (cellCount > kLargestLattice) {
    // The search below keeps 24 bytes a cell of the box (written only where
    // it goes, but reserved whole); the whole graph's memory follows the
    // region's corners instead, and its route is the same.
    if (region != nullptr) listed = RegionPoints(*region);
    ScopedPathSearch whole;
    whole.get() = search;
    whole.get().nodes = nullptr;
    whole.get().region = nullptr;
    whole.get().contourPoints = region != nullptr ? &listed : &points;
    if (!CreateNodeTable(whole.get(), search.allocator)) return kMorvendFailure;
    return RunSearch(whole.get(), route);
  }
  ScopedByteImage cellImage(search.allocator);
  if (!cellImage.Allocate(cells.stride, cells.rows)) return kMorvendAllocatorRefused;
  cells.cell = cellImage.get().Block();
  const CostField costs = PrepareCostField(search);

  MarkBlocked(cells, search.blockingMask, width, height);
  if (region != nullptr) {
    MarkRegion(cells, *region, watch);
  } else {
    const ptrdiff_t cellShift = cells.At(0, 0);
    for (size_t k = 0; k < points.size(); ++k) {
      int32_t x, y;
      if (!PixelWithCorner(points[k], width, height, x, y)) continue;
      cells.cell[ptrdiff_t(y) * cells.stride + x + cellShift] |= kMember;
      watch.See(x, y, k);
    }
  }
  std::array<StartLink, 16> startLinks;
  const int32_t startLinkCount = StartLinks(cells, watch, bounds, search.start, startLinks);

  // Per cell its label, and the costs of the two cracks it anchors, worked
  // out the first time either is needed (the other is mostly needed later,
  // from its other end): side by side, so that reaching a corner touches
  // one line of memory, not two. Written only where the search goes.
  struct AnchoredCracks {
    float right, down;
  };
  struct CellState {
    NodeLabel label;
    AnchoredCracks cracks;
  };
  KeptVector<std::vector<CellState, UninitialisedAllocator<CellState>>> keptStates(KeptBuffer::kSearchLabels,
                                                                                  size_t(cellCount));
  // Every node enters the queue once, and a contour point gives at most
  // four; the end node and the slot past the heap take two more.
  const size_t pointCount = region != nullptr ? region->pixelCount : points.size();
  const size_t queueRoom = size_t(std::min<int64_t>(cellCount, 4 * int64_t(pointCount))) + 2;
  KeptVector<std::vector<QueueEntry, UninitialisedAllocator<QueueEntry>>> keptQueue(KeptBuffer::kSearchQueue,
                                                                                   queueRoom);
  CellState* states = keptStates->data();
  QueueEntry* heap = keptQueue->data();
  size_t queued = 0;
  heap[0] = kPastTheHeap;
  NodeLabel endLabel{kClosedCost, -1};
  bool endReached = false;
  uint8_t* cell = cells.cell;
  const auto reach = [&](ptrdiff_t v, float d, int32_t from) {
    states[v].label = {d, from};
    cell[v] |= kReached;
    PushEntry(heap, queued, int32_t(v), d);
  };
  // A link costing 1e9 or more, or NaN, is absent; a settled node is final.
  const auto relax = [&](ptrdiff_t v, float base, float c, int32_t from) {
    if (!(c < kClosedCost)) return;
    const float d = base + c;
    if ((cell[v] & kReached) == 0) {
      if (kClosedCost > d) reach(v, d, from);
    } else if (states[v].label.distance > d) {
      states[v].label = {d, from};  // queued already: it keeps its key
    }
  };

  for (int32_t k = 0; k < startLinkCount; ++k) {
    const StartLink& link = startLinks[size_t(k)];
    if (link.cost < kClosedCost) reach(link.cell, link.cost, kStartEntry);
  }

  const ptrdiff_t stride = cells.stride;
  const auto anchored = [&](ptrdiff_t c, int32_t x, int32_t y) -> const AnchoredCracks& {
    if ((cell[c] & kCosted) == 0) {
      const CornerTerms terms = TermsOfCorner(costs, search.start, search.end, x, y);
      states[c].cracks = {terms.right, terms.down};
      cell[c] |= kCosted;
    }
    return states[c].cracks;
  };
  while (queued != 0) {
    const int32_t u = heap[0].node;
    PopEntry(heap, queued);
    if (u == kEndEntry) break;  // its chain of predecessors is final
    cell[u] |= kSettled;
    const int32_t x = cells.originX + u % cells.stride, y = cells.originY + u / cells.stride;
    const float base = states[u].label.distance;
    // Lattice neighbours up, left, right, down: a neighbour counts when it
    // is a node and the crack to it borders a contour pixel, and its crack
    // costs what its anchor, the left or upper end, gives it.
    const bool upLeft = cells.ContourPixel(u - stride - 1), up = cells.ContourPixel(u - stride);
    const bool left = cells.ContourPixel(u - 1), here = cells.ContourPixel(u);
    const auto open = [&](ptrdiff_t v) { return cells.Node(v) && (cell[v] & kSettled) == 0; };
    if ((up || upLeft) && open(u - stride)) relax(u - stride, base, anchored(u - stride, x, y - 1).down, u);
    if ((left || upLeft) && open(u - 1)) relax(u - 1, base, anchored(u - 1, x - 1, y).right, u);
    const bool right = (here || up) && open(u + 1), down = (here || left) && open(u + stride);
    if (right || down) {
      const AnchoredCracks& own = anchored(u, x, y);
      if (right) relax(u + 1, base, own.right, u);
      if (down) relax(u + stride, base, own.down, u);
    }
    // A corner within reach of the start links to it (and the start is
    // settled); else one within reach of the end links to the end.
    const Point2d corner{double(x), double(y)};
    if (L1To(corner, search.start) < kTerminalReach) continue;
    const int32_t l1End = L1To(corner, search.end);
    if (l1End >= kTerminalReach) continue;
    const float d = base + SquaredL1(l1End);
    if (!endReached) {
      if (kClosedCost > d) {
        endLabel = {d, u};
        endReached = true;
        PushEntry(heap, queued, kEndEntry, d);
      }
    } else if (endLabel.distance > d) {
      endLabel = {d, u};
    }
  }

  if (!endReached) return kMorvendNoRoute;
  // The corners from the end's side back to the start's.
  for (int32_t c = endLabel.predecessor; c != kStartEntry; c = states[c].label.predecessor) {
    route.push_back({double(cells.originX + c % cells.stride), double(cells.originY + c / cells.stride)});
  }
  if (route.size() < 3) {
    route.clear();
    return kMorvendNoRoute;
  }
  std::reverse(route.begin(), route.end());
  return kMorvendOk;
}

}  // namespace morvend
