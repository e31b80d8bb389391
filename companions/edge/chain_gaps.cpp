#include "chain_gaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chain_ends.h"
#include "edge_tracing.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

constexpr int32_t kReach = 3;               // gaps of up to two pixels
constexpr int32_t kBlock = 2 * kReach + 1;  // the block examined around an end

struct Offset {
  int32_t dx, dy;
};

constexpr uint64_t Bit(int32_t dx, int32_t dy) { return uint64_t(1) << ((dy + kReach) * kBlock + dx + kReach); }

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
    for (int32_t i = 0; i < n; ++i) rank[__builtin_ctzll(Bit(list[i].dx, list[i].dy))] = uint8_t(i);
    // Not behind the end: at a tip the continuation may lie square to the
    // direction the chain arrives from.
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx) {
        uint64_t& cells = ahead[(dy + 1) * 3 + dx + 1];
        for (const Offset& d : list)
          if (d.dx * -dx + d.dy * -dy >= 0) cells |= Bit(d.dx, d.dy);
      }
  }
  // Per back neighbour (dy + 1) * 3 + dx + 1: the cells of the list ahead of the end.
  uint64_t ahead[9] = {};
  uint8_t rank[kBlock * kBlock] = {};  // per cell of the list, its place in it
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

// The eight cells around the centre.
constexpr uint64_t kRing = Bit(-1, -1) | Bit(0, -1) | Bit(1, -1) | Bit(-1, 0) | Bit(1, 0) | Bit(-1, 1) |
                           Bit(0, 1) | Bit(1, 1);

// The cells of the block at most one step (8-connected) from `cells`.
inline uint64_t Grow(uint64_t cells) {
  const uint64_t across = cells | ((cells << 1) & kNotFirstColumn) | ((cells >> 1) & kNotLastColumn);
  return (across | (across << kBlock) | (across >> kBlock)) & kBlockCells;
}

// Bits 0 ... 6: which of the seven bytes from `p` are edge pixels. One load
// of eight bytes from p - 1 (p + 6 is never past the classes' end, p - 1
// only before their start).
inline uint64_t SevenEdges(const uint8_t* p, const uint8_t* begin) {
  if (p == begin) {
    uint64_t bits = 0;
    for (int32_t i = 0; i < kBlock; ++i) bits |= uint64_t(p[i] == kEdge) << i;
    return bits;
  }
  const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p - 1));
  return uint64_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(char(kEdge)))) >> 1) & 0x7F;
}

// The edge pixels of the block around `centre`.
inline uint64_t BlockEdges(const uint8_t* centre, ptrdiff_t w, const uint8_t* begin) {
  uint64_t edges = 0;
  for (int32_t dy = -kReach; dy <= kReach; ++dy)
    edges |= SevenEdges(centre + dy * w - kReach, begin) << ((dy + kReach) * kBlock);
  return edges;
}

// The cells of `edges` 8-connected to the centre inside the block.
inline uint64_t ConnectedInBlock(uint64_t edges) {
  uint64_t reached = Bit(0, 0);
  for (uint64_t before = 0; before != reached;) {
    before = reached;
    reached = Grow(reached) & edges;
  }
  return reached;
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

namespace {

// Closes the gap ahead of chain end p, if there is one.
bool CloseAt(uint8_t* p, ptrdiff_t w, const uint8_t* begin, const AheadOffsets& ahead) {
  const uint64_t edges = BlockEdges(p, w, begin);
  // The end's one neighbour.
  const int cell = __builtin_ctzll(edges & kRing);
  const int back = (cell / kBlock - kReach + 1) * 3 + cell % kBlock - kReach + 1;
  uint64_t candidates = edges & ahead.ahead[back];
  if (candidates == 0) return false;
  candidates &= ~ConnectedInBlock(edges);
  if (candidates == 0) return false;
  // The candidates in the list's order.
  uint64_t ranked = 0;
  for (; candidates != 0; candidates &= candidates - 1) ranked |= uint64_t(1) << ahead.rank[__builtin_ctzll(candidates)];
  for (; ranked != 0; ranked &= ranked - 1) {
    const Offset d = ahead.list[__builtin_ctzll(ranked)];
    // Only end to end: an end joined to the middle of another chain
    // (texture beside an outline) would lead the route astray.
    if (!IsChainEnd(p + d.dy * w + d.dx, w)) continue;
    Bridge(p, w, d);
    return true;
  }
  return false;
}

}  // namespace

int32_t CloseChainGaps(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  static const AheadOffsets ahead;
  const ptrdiff_t w = width;
  const uint8_t* begin = classes.data();
  // The outermost rows and columns are never edges, so a candidate lies
  // inside the frame and its block inside the image.
  return JoinAtChainEnds(width, height, kReach, classes, [&](uint8_t* p) { return CloseAt(p, w, begin, ahead); });
}

}  // namespace zembor
