#include "chain_gaps.h"

#include <cstddef>

#include "edge_tracing.h"

namespace zembor {
namespace {

constexpr int32_t kReach = 2;                 // gap of one pixel
constexpr int32_t kBlock = 2 * kReach + 1;    // the block examined around an end

struct Offset {
  int32_t dx, dy;
};

// The 16 offsets at Chebyshev distance 2, nearest first (squared lengths 4,
// 5, 8), each group in a fixed order.
constexpr Offset kAhead[16] = {{2, 0},  {0, 2},  {-2, 0}, {0, -2}, {2, 1},  {1, 2},
                               {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1},
                               {2, 2},  {-2, 2}, {-2, -2}, {2, -2}};

// The edge pixels of the block around `centre` that are 8-connected to it
// inside the block, as a 5 x 5 bit mask (bit (dy + 2) * 5 + dx + 2).
uint32_t ConnectedInBlock(const uint8_t* centre, ptrdiff_t w) {
  uint32_t edges = 0;
  for (int32_t dy = -kReach; dy <= kReach; ++dy)
    for (int32_t dx = -kReach; dx <= kReach; ++dx)
      edges |= uint32_t(centre[dy * w + dx] == kEdge) << ((dy + kReach) * kBlock + dx + kReach);
  uint32_t reached = 1u << (kReach * kBlock + kReach);
  for (uint32_t before = 0; before != reached;) {
    before = reached;
    for (int32_t i = 0; i < kBlock * kBlock; ++i) {
      if (!(reached >> i & 1)) continue;
      const int32_t bx = i % kBlock, by = i / kBlock;
      for (int32_t ny = by - 1; ny <= by + 1; ++ny)
        for (int32_t nx = bx - 1; nx <= bx + 1; ++nx)
          if (nx >= 0 && ny >= 0 && nx < kBlock && ny < kBlock) reached |= edges & (1u << (ny * kBlock + nx));
    }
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

// Halfway towards d, rounded towards the end: the pixel between the end and
// a pixel two away touches both.
int32_t Half(int32_t d) { return d / 2; }

}  // namespace

int32_t CloseChainGaps(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  const ptrdiff_t w = width;
  int32_t filled = 0;
  if (width < kBlock || height < kBlock) return 0;
  // The outermost rows and columns are never edges, so a candidate lies
  // inside the frame and its block inside the image.
  for (int32_t y = kReach; y < height - kReach; ++y) {
    uint8_t* row = &classes[size_t(y) * size_t(width)];
    const size_t end = size_t(width - kReach);
    for (size_t x = NextWith(row, kReach, end, 0xFF); x < end; x = NextWith(row, x + 1, end, 0xFF)) {
      uint8_t* p = row + x;
      Offset back{};
      if (*p != kEdge || !SingleNeighbour(p, w, back)) continue;
      const uint32_t reached = ConnectedInBlock(p, w);
      for (const Offset& d : kAhead) {
        // Ahead: not against the direction the chain arrives from.
        if (d.dx * -back.dx + d.dy * -back.dy <= 0) continue;
        if (p[d.dy * w + d.dx] != kEdge) continue;
        if (reached >> ((d.dy + kReach) * kBlock + d.dx + kReach) & 1) continue;
        p[Half(d.dy) * w + Half(d.dx)] = kEdge;
        ++filled;
        break;
      }
    }
  }
  return filled;
}

}  // namespace zembor
