// Chain ends, sixteen pixels at a time, and the scan over them that the
// passes joining chains share.
#ifndef ZEMBOR_CHAIN_ENDS_H
#define ZEMBOR_CHAIN_ENDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "edge_tracing.h"
#include "sse2_lanes.h"

namespace zembor {

// Which of pixels p ... p + 15 are chain ends: edge pixels with exactly one
// edge neighbour, counted as bytes (an edge byte compares to -1). Most edge
// pixels lie inside chains; counting their neighbours one by one costs more
// than the joining itself. Reads the rows above and below and one byte
// either side of the sixteen.
inline uint32_t ChainEnds(const uint8_t* p, ptrdiff_t w) {
  const __m128i edge = _mm_set1_epi8(char(kEdge));
  auto is = [&](const uint8_t* q) { return _mm_cmpeq_epi8(LoadLanes(q), edge); };
  __m128i sum = _mm_add_epi8(is(p - 1), is(p + 1));
  for (const uint8_t* q : {p - w, p + w}) sum = _mm_add_epi8(sum, _mm_add_epi8(_mm_add_epi8(is(q - 1), is(q)), is(q + 1)));
  const __m128i single = _mm_cmpeq_epi8(sum, _mm_set1_epi8(-1));
  return uint32_t(_mm_movemask_epi8(_mm_and_si128(single, is(p))));
}

// Bit n set where the n-th of the eight neighbours of p (the row above,
// left, right, the row below, each left to right) has `want` under `bits`:
// one mask without a branch per neighbour, whose set bits are then walked.
inline uint32_t NeighbourMask(const uint8_t* p, ptrdiff_t w, uint8_t bits, uint8_t want) {
  const uint8_t* at[8] = {p - w - 1, p - w, p - w + 1, p - 1, p + 1, p + w - 1, p + w, p + w + 1};
  uint32_t mask = 0;
  for (uint32_t n = 0; n < 8; ++n) mask |= uint32_t((*at[n] & bits) == want) << n;
  return mask;
}

inline bool OneBit(uint32_t mask) { return mask != 0 && (mask & (mask - 1)) == 0; }

// Whether the edge pixel at p has exactly one edge neighbour.
inline bool IsChainEnd(const uint8_t* p, ptrdiff_t w) { return OneBit(NeighbourMask(p, w, 0xFF, kEdge)); }

// Calls join(p) at every chain end p at least `reach` pixels inside the
// image, in row order, and returns how many calls returned true. A join may
// set pixels near its end, which can make or unmake ends further on: after
// one, the rest of its sixteen are counted again, so the ends are taken in
// the same order, with the same map, as one by one.
template <typename Join>
int32_t JoinAtChainEnds(int32_t width, int32_t height, int32_t reach, std::vector<uint8_t>& classes, Join join) {
  if (width < 2 * reach + 1 || height < 2 * reach + 1) return 0;
  const ptrdiff_t w = width;
  int32_t joined = 0;
  for (int32_t y = reach; y < height - reach; ++y) {
    uint8_t* row = &classes[size_t(y) * size_t(width)];
    const auto end = size_t(width - reach);
    auto x = size_t(reach);
    for (; x + 16 <= end; x += 16) {
      for (uint32_t ends = ChainEnds(row + x, w); ends != 0;) {
        const uint32_t at = uint32_t(__builtin_ctz(ends));
        if (join(row + x + at)) {
          ++joined;
          ends = ChainEnds(row + x, w) & ~((uint32_t(2) << at) - 1);
        } else {
          ends &= ends - 1;
        }
      }
    }
    for (; x < end; ++x)
      if (row[x] == kEdge && IsChainEnd(row + x, w) && join(row + x)) ++joined;
  }
  return joined;
}

}  // namespace zembor

#endif
