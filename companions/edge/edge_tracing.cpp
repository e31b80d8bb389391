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

// Which neighbours lie along the gradient (dx, dy): 0 the left and right
// ones, 1 above and below, 2 upper left and lower right, 3 upper right and
// lower left. y grows downwards. Written without branches: the direction
// of noise is anyone's guess.
inline int Direction(int32_t dx, int32_t dy) {
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  const int diagonal = 2 + int((dx > 0) != (dy > 0));
  const int steep = ay * 1000 >= ax * kTan67 ? 1 : diagonal;
  return ay * 1000 <= ax * kTan22 ? 0 : steep;
}

// Per direction: the row (0 above, 1 this, 2 below) and column step of the
// neighbour against the gradient, then of the one along it.
constexpr int kAgainstRow[4] = {1, 0, 0, 0}, kAgainstStep[4] = {-1, 0, -1, 1};
constexpr int kAlongRow[4] = {1, 2, 2, 2}, kAlongStep[4] = {1, 0, 1, -1};

}  // namespace

void ClassifyRow(const GradientRow& above, const GradientRow& row, const GradientRow& below,
                 int32_t width, int64_t low2, int64_t high2, int32_t* candidates, uint8_t* classes) {
  const int32_t* up = above.magnitude2.data();
  const int32_t* mid = row.magnitude2.data();
  const int32_t* down = below.magnitude2.data();
  std::memset(classes, kNone, size_t(width));
  // The candidates' columns first, without a branch: candidates are a few in
  // a hundred and scattered by noise, and a branch on each pixel (or a skip
  // over the ones that are not) mispredicts at nearly every one of them.
  const int32_t floor = int32_t(std::min<int64_t>(std::max<int64_t>(low2, 1), INT32_MAX));
  int32_t count = 0;
  for (int32_t x = 1; x < width - 1; ++x) {
    candidates[count] = x;
    count += int32_t(mid[x] >= floor);
  }
  const int32_t* rows[3] = {up, mid, down};
  const int32_t high = int32_t(std::min<int64_t>(high2, INT32_MAX));
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = candidates[i];
    const int32_t s = mid[x];
    const int d = Direction(row.dx[size_t(x)], row.dy[size_t(x)]);
    const int32_t before = rows[kAgainstRow[d]][x + kAgainstStep[d]];
    const int32_t after = rows[kAlongRow[d]][x + kAlongStep[d]];
    // Strict on one side only, so that a flat ridge two pixels wide keeps one.
    const int32_t ridge = int32_t(s > before) & int32_t(s >= after);
    classes[x] = uint8_t(ridge * (s >= high ? kStrong : kWeak));
  }
}

void TraceHysteresis(int32_t width, int32_t height, int32_t minimumChainLength,
                     std::vector<uint8_t>& classes) {
  const ptrdiff_t w = width;
  const ptrdiff_t neighbours[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  std::vector<size_t> stack, chain;
  const size_t area = size_t(width) * size_t(height);
  // kStrong and kEdge have bit 1 set, kNone, kWeak and kDropped not.
  static_assert((kStrong & 2) && (kEdge & 2) && !(kWeak & 2) && !(kDropped & 2), "class bits");
  for (size_t seed = NextWith(classes.data(), 0, area, 2); seed < area;
       seed = NextWith(classes.data(), seed + 1, area, 2)) {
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
  // Only edges stay: the weak pixels that no strong one reached go.
  uint8_t* __restrict c = classes.data();
  for (size_t i = 0; i < area; ++i) c[i] = c[i] == kEdge ? kEdge : kNone;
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
    for (size_t x = NextWith(row, 1, size_t(width - 1), 0xFF); x < size_t(width - 1);
         x = NextWith(row, x + 1, size_t(width - 1), 0xFF)) {
      uint8_t* p = row + x;
      if (*p != kEdge) continue;
      uint32_t mask = 0;
      for (int i = 0; i < 8; ++i) mask |= uint32_t(p[ring[i]] == kEdge) << i;
      if (table.removable[mask]) *p = kDropped;
    }
  }
}

}  // namespace zembor
