#include "edge_tracing.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <climits>

namespace zembor {

using std::ptrdiff_t;

namespace {

// tan(22.5 degrees) and tan(67.5 degrees) in thousandths: the borders of
// the four gradient directions.
constexpr int32_t kTan22 = 414;
constexpr int32_t kTan67 = 2414;

// Which neighbours lie along the gradient (dx, dy): -1 the left and right
// ones, 0 above and below, 1 upper left and lower right, 2 upper right and
// lower left. y grows downwards.
inline int Direction(int32_t dx, int32_t dy) {
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  if (ay * 1000 <= ax * kTan22) return -1;
  if (ay * 1000 >= ax * kTan67) return 0;
  return (dx > 0) == (dy > 0) ? 1 : 2;
}

// Index of the next non-zero byte of `bytes` from `i` on (or `end`),
// stepping over zero bytes eight at a time: most pixels are no edge.
inline size_t NextNonZero(const uint8_t* bytes, size_t i, size_t end) {
  while (i + 8 <= end) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    if (word != 0) break;
    i += 8;
  }
  while (i < end && bytes[i] == 0) ++i;
  return i;
}

}  // namespace

void ClassifyRow(const GradientRow& above, const GradientRow& row, const GradientRow& below,
                 int32_t width, int64_t low2, int64_t high2, uint8_t* classes) {
  const int32_t* up = above.magnitude2.data();
  const int32_t* mid = row.magnitude2.data();
  const int32_t* down = below.magnitude2.data();
  // Candidates first, in one pass the compiler can vectorise.
  const int32_t floor = int32_t(std::min<int64_t>(std::max<int64_t>(low2, 1), INT32_MAX));
  for (int32_t x = 0; x < width; ++x) classes[x] = uint8_t(mid[x] >= floor);
  classes[0] = kNone;
  if (width > 1) classes[width - 1] = kNone;
  for (size_t next = NextNonZero(classes, 1, size_t(width)); next < size_t(width);
       next = NextNonZero(classes, next + 1, size_t(width))) {
    const int32_t x = int32_t(next);
    const int32_t s = mid[x];
    classes[x] = kNone;
    int32_t before, after;  // before: against the gradient, after: along it
    switch (Direction(row.dx[size_t(x)], row.dy[size_t(x)])) {
      case -1: before = mid[x - 1], after = mid[x + 1]; break;
      case 0: before = up[x], after = down[x]; break;
      case 1: before = up[x - 1], after = down[x + 1]; break;
      default: before = up[x + 1], after = down[x - 1]; break;
    }
    // Strict on one side only, so that a flat ridge two pixels wide keeps one.
    if (s > before && s >= after) classes[x] = s >= high2 ? kStrong : kWeak;
  }
}

void TraceHysteresis(int32_t width, int32_t height, int32_t minimumChainLength,
                     std::vector<uint8_t>& classes) {
  const ptrdiff_t w = width;
  const ptrdiff_t neighbours[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  std::vector<size_t> stack, chain;
  const size_t area = size_t(width) * size_t(height);
  for (size_t seed = NextNonZero(classes.data(), 0, area); seed < area;
       seed = NextNonZero(classes.data(), seed + 1, area)) {
    if (classes[seed] != kStrong) continue;
    stack.assign(1, seed);
    chain.assign(1, seed);
    classes[seed] = kEdge;
    while (!stack.empty()) {
      const size_t p = stack.back();
      stack.pop_back();
      // p is never on the frame (the frame is kNone), so its neighbours exist.
      for (ptrdiff_t d : neighbours) {
        const size_t q = size_t(ptrdiff_t(p) + d);
        if (classes[q] == kWeak || classes[q] == kStrong) {
          classes[q] = kEdge;
          stack.push_back(q);
          chain.push_back(q);
        }
      }
    }
    if (chain.size() < size_t(minimumChainLength))
      for (size_t p : chain) classes[p] = kDropped;
  }
}

namespace {

// Ring of the eight neighbours, clockwise from north: N NE E SE S SW W NW.
// Neighbours i and i + 1 touch, and so do the side neighbours N, E, S, W
// two steps apart (across a corner).
bool RingNeighbours(int i, int j) {
  const int gap = (j - i + 8) % 8;
  return gap == 1 || gap == 7 || (i % 2 == 0 && (gap == 2 || gap == 6));
}

int RingComponents(uint32_t mask) {
  uint32_t left = mask;
  int components = 0;
  while (left != 0) {
    ++components;
    uint32_t grow = left & (~left + 1);  // lowest set cell
    for (uint32_t before = 0; before != grow;) {
      before = grow;
      for (int i = 0; i < 8; ++i)
        if (grow >> i & 1)
          for (int j = 0; j < 8; ++j)
            if ((left >> j & 1) && RingNeighbours(i, j)) grow |= 1u << j;
    }
    left &= ~grow;
  }
  return components;
}

// For each ring pattern: may the middle pixel go? It may when its edge
// neighbours stay one connected set without it, at least one side neighbour
// is free (no hole appears), and it is no chain end: three or more
// neighbours (a bump on the edge or the corner of a step), or two side
// neighbours at a right angle (a staircase corner).
struct RemovableTable {
  bool removable[256];
  RemovableTable() {
    for (uint32_t mask = 0; mask < 256; ++mask) {
      const int count = __builtin_popcount(mask);
      const bool rightAngle = mask == 0x05 || mask == 0x14 || mask == 0x50 || mask == 0x41;
      removable[mask] = RingComponents(mask) == 1 && (mask & 0x55) != 0x55 && (count >= 3 || rightAngle);
    }
  }
};

}  // namespace

void ThinEdges(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  static const RemovableTable table;
  const ptrdiff_t w = width;
  const ptrdiff_t ring[8] = {-w, -w + 1, 1, w + 1, w, w - 1, -1, -w - 1};
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = &classes[size_t(y) * size_t(width)];
    for (size_t x = NextNonZero(row, 1, size_t(width - 1)); x < size_t(width - 1);
         x = NextNonZero(row, x + 1, size_t(width - 1))) {
      uint8_t* p = row + x;
      if (*p != kEdge) continue;
      uint32_t mask = 0;
      for (int i = 0; i < 8; ++i) mask |= uint32_t(p[ring[i]] == kEdge) << i;
      if (table.removable[mask]) *p = kDropped;
    }
  }
}

}  // namespace zembor
