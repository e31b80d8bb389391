#include "staggered_ends.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "chain_ends.h"
#include "edge_tracing.h"

namespace zembor {
namespace {

constexpr int32_t kReach = 2;
constexpr int32_t kBlock = 2 * kReach + 1;

struct Offset {
  int32_t dx, dy;
};

inline int32_t Dot(Offset a, Offset b) { return a.dx * b.dx + a.dy * b.dy; }
inline uint32_t Bit(int32_t dx, int32_t dy) { return uint32_t(1) << ((dy + kReach) * kBlock + dx + kReach); }

// The offsets at Chebyshev distance 2, the nearer first, ties in row order.
struct RingOffsets {
  Offset list[16];
  RingOffsets() {
    int32_t n = 0;
    for (int32_t dy = -kReach; dy <= kReach; ++dy)
      for (int32_t dx = -kReach; dx <= kReach; ++dx)
        if (std::max(std::abs(dx), std::abs(dy)) == kReach) list[n++] = {dx, dy};
    std::stable_sort(list, list + n, [](Offset a, Offset b) { return Dot(a, a) < Dot(b, b); });
  }
};

// The eight neighbours, in NeighbourMask's order.
constexpr Offset kNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// The single edge neighbour of p, or false when p has none or several.
bool SingleNeighbour(const uint8_t* p, ptrdiff_t w, Offset& neighbour) {
  const uint32_t mask = NeighbourMask(p, w, 0xFF, kEdge);
  if (!OneBit(mask)) return false;
  neighbour = kNeighbours[__builtin_ctz(mask)];
  return true;
}

// The edge pixels of the block around `centre` 8-connected to it inside the
// block, grown one ring of neighbours at a time.
uint32_t ConnectedInBlock(const uint8_t* centre, ptrdiff_t w) {
  uint32_t edges = 0;
  for (int32_t dy = -kReach; dy <= kReach; ++dy)
    for (int32_t dx = -kReach; dx <= kReach; ++dx)
      if (centre[dy * w + dx] == kEdge) edges |= Bit(dx, dy);
  uint32_t reached = Bit(0, 0);
  for (uint32_t before = 0; before != reached;) {
    before = reached;
    uint32_t grown = reached;
    for (int32_t dy = -kReach; dy <= kReach; ++dy)
      for (int32_t dx = -kReach; dx <= kReach; ++dx) {
        if ((reached & Bit(dx, dy)) == 0) continue;
        for (int32_t ny = std::max(-kReach, dy - 1); ny <= std::min(kReach, dy + 1); ++ny)
          for (int32_t nx = std::max(-kReach, dx - 1); nx <= std::min(kReach, dx + 1); ++nx) grown |= Bit(nx, ny);
      }
    reached = grown & edges;
  }
  return reached;
}

// Joins the end at p to a staggered partner, if it has one; true when a
// pixel was set.
bool JoinEnd(uint8_t* p, ptrdiff_t w, const RingOffsets& ring) {
  Offset back{};
  if (*p != kEdge || !SingleNeighbour(p, w, back)) return false;
  const Offset out{-back.dx, -back.dy};
  uint32_t reached = 0;
  bool reachedKnown = false;
  // The ring's edge pixels as one mask in the list's order, walked.
  uint32_t ringEdges = 0;
  for (uint32_t n = 0; n < 16; ++n) ringEdges |= uint32_t(p[ring.list[n].dy * w + ring.list[n].dx] == kEdge) << n;
  for (; ringEdges != 0; ringEdges &= ringEdges - 1) {
    const Offset& d = ring.list[__builtin_ctz(ringEdges)];
    uint8_t* q = p + d.dy * w + d.dx;
    // The two ends of one chain that stepped sideways point exactly
    // against each other, each one step past the other. Ends ahead of
    // each other are the gap closing's; ends at any other angle belong
    // to other edges (texture beside an outline).
    Offset qBack{};
    if (!SingleNeighbour(q, w, qBack)) continue;
    if (qBack.dx != out.dx || qBack.dy != out.dy || Dot(d, out) != -1) continue;
    if (!reachedKnown) reached = ConnectedInBlock(p, w), reachedKnown = true;
    if ((reached & Bit(d.dx, d.dy)) != 0) continue;
    // A pixel beside both.
    const int32_t mx = d.dx / 2 != 0 ? d.dx / 2 : (std::abs(d.dy) == 2 ? d.dx : 0);
    const int32_t my = d.dy / 2 != 0 ? d.dy / 2 : (std::abs(d.dx) == 2 ? d.dy : 0);
    p[my * w + mx] = kEdge;
    return true;
  }
  return false;
}

}  // namespace

int32_t JoinStaggeredEnds(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  static const RingOffsets ring;
  const ptrdiff_t w = width;
  return JoinAtChainEnds(width, height, kReach, classes, [&](uint8_t* p) { return JoinEnd(p, w, ring); });
}

}  // namespace zembor
