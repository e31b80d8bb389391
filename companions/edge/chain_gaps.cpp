#include "chain_gaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "edge_tracing.h"

namespace zembor {
namespace {

constexpr int32_t kReach = 3;               // gaps of up to two pixels
constexpr int32_t kBlock = 2 * kReach + 1;  // the block examined around an end

struct Offset {
  int32_t dx, dy;
};

inline uint64_t Bit(int32_t dx, int32_t dy) { return uint64_t(1) << ((dy + kReach) * kBlock + dx + kReach); }

// The offsets at Chebyshev distance 2 and 3, the shorter gaps first and
// within them the nearer pixels, ties in a fixed order.
struct AheadOffsets {
  Offset list[16 + 24];
  AheadOffsets() {
    int32_t n = 0;
    for (int32_t dy = -kReach; dy <= kReach; ++dy)
      for (int32_t dx = -kReach; dx <= kReach; ++dx)
        if (std::max(std::abs(dx), std::abs(dy)) >= 2) list[n++] = {dx, dy};
    std::stable_sort(list, list + n, [](Offset a, Offset b) {
      const int32_t ra = std::max(std::abs(a.dx), std::abs(a.dy)), rb = std::max(std::abs(b.dx), std::abs(b.dy));
      return ra != rb ? ra < rb : a.dx * a.dx + a.dy * a.dy < b.dx * b.dx + b.dy * b.dy;
    });
  }
};

// The cells of the block that a step left, right, up or down keeps inside
// it: no wrapping from one row of the block to the next.
constexpr uint64_t kBlockCells = (uint64_t(1) << (kBlock * kBlock)) - 1;
constexpr uint64_t ColumnCells(int32_t column) {
  uint64_t cells = 0;
  for (int32_t row = 0; row < kBlock; ++row) cells |= uint64_t(1) << (row * kBlock + column);
  return cells;
}
constexpr uint64_t kNotFirstColumn = kBlockCells & ~ColumnCells(0);
constexpr uint64_t kNotLastColumn = kBlockCells & ~ColumnCells(kBlock - 1);

// The cells of the block at most one step (8-connected) from `cells`.
inline uint64_t Grow(uint64_t cells) {
  const uint64_t across = cells | ((cells << 1) & kNotFirstColumn) | ((cells >> 1) & kNotLastColumn);
  return (across | (across << kBlock) | (across >> kBlock)) & kBlockCells;
}

// The edge pixels of the block around `centre` that are 8-connected to it
// inside the block.
uint64_t ConnectedInBlock(const uint8_t* centre, ptrdiff_t w) {
  uint64_t edges = 0;
  for (int32_t dy = -kReach; dy <= kReach; ++dy)
    for (int32_t dx = -kReach; dx <= kReach; ++dx)
      if (centre[dy * w + dx] == kEdge) edges |= Bit(dx, dy);
  uint64_t reached = Bit(0, 0);
  for (uint64_t before = 0; before != reached;) {
    before = reached;
    reached = Grow(reached) & edges;
  }
  return reached;
}

// The single edge neighbour of p, or false when p has none or several.
bool SingleNeighbour(const uint8_t* p, ptrdiff_t w, Offset& neighbour) {
  int32_t count = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if ((dx != 0 || dy != 0) && p[dy * w + dx] == kEdge) ++count, neighbour = {dx, dy};
  return count == 1;
}

// Sets the pixels on the straight line from p to p + d, ends excluded: each
// touches the one before it.
void Bridge(uint8_t* p, ptrdiff_t w, Offset d) {
  const int32_t steps = std::max(std::abs(d.dx), std::abs(d.dy));
  for (int32_t i = 1; i < steps; ++i) {
    const auto x = std::lround(double(d.dx) * i / steps), y = std::lround(double(d.dy) * i / steps);
    p[ptrdiff_t(y) * w + ptrdiff_t(x)] = kEdge;
  }
}

}  // namespace

int32_t CloseChainGaps(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  static const AheadOffsets ahead;
  const ptrdiff_t w = width;
  int32_t filled = 0;
  if (width < kBlock || height < kBlock) return 0;
  // The outermost rows and columns are never edges, so a candidate lies
  // inside the frame and its block inside the image.
  for (int32_t y = kReach; y < height - kReach; ++y) {
    uint8_t* row = &classes[size_t(y) * size_t(width)];
    const size_t end = size_t(width - kReach);
    for (size_t x = NextWith(row, kReach, end, kEdge); x < end; x = NextWith(row, x + 1, end, kEdge)) {
      uint8_t* p = row + x;
      Offset back{};
      if (*p != kEdge || !SingleNeighbour(p, w, back)) continue;
      // The block's connected pixels only once a candidate turns up.
      uint64_t reached = 0;
      bool reachedKnown = false;
      for (const Offset& d : ahead.list) {
        // Not behind the end: at a tip the continuation may lie square to
        // the direction the chain arrives from.
        if (d.dx * -back.dx + d.dy * -back.dy < 0) continue;
        if (p[d.dy * w + d.dx] != kEdge) continue;
        if (!reachedKnown) reached = ConnectedInBlock(p, w), reachedKnown = true;
        if ((reached & Bit(d.dx, d.dy)) != 0) continue;
        // Only end to end: an end joined to the middle of another chain
        // (texture beside an outline) would lead the route astray.
        Offset otherBack{};
        if (!SingleNeighbour(p + d.dy * w + d.dx, w, otherBack)) continue;
        Bridge(p, w, d);
        ++filled;
        break;
      }
    }
  }
  return filled;
}

}  // namespace zembor
