// The pixels round one pixel of a band's front that may join the band: not
// taken, and at least the band's bar. About three in four of a front
// pixel's neighbours are taken on a photograph; the test runs for all eight
// without a branch, and only the candidates are written out.
#ifndef BOUNDARY_BAND_CANDIDATES_H
#define BOUNDARY_BAND_CANDIDATES_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace boundary {

// A pixel of a band's front: its index, and the least strength a pixel must
// have to join it (the band's bar).
struct Grown {
  uint32_t at;
  float bar;
};

// The offsets of the eight neighbours (kNeighbourX/Y) in a plane `w` wide,
// made once: made in each call, they went through the stack every time.
struct RingOffsets {
  explicit RingOffsets(ptrdiff_t w) : w(w), at{1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1} {}
  ptrdiff_t w;
  ptrdiff_t at[8];
};

// The neighbours of `g`, a pixel a row and a column away from the border of
// a plane `ring.w` wide, that are not taken and not under its bar, in the
// ring's order, written to `added` (room for eight); returns how many.
// Every neighbour is written and counted only when it is one.
inline size_t CandidatesAroundScalar(Grown g, const RingOffsets& ring, const uint8_t* __restrict taken,
                                     const float* __restrict s, Grown* __restrict added) {
  const uint8_t* const t = taken + g.at;
  const float* const v = s + g.at;
  const float bar = g.bar;
  size_t count = 0;
  auto take = [&](ptrdiff_t offset) {
    added[count] = {uint32_t(ptrdiff_t(g.at) + offset), bar};
    count += size_t((t[offset] == 0) & !(v[offset] < bar));
  };
  for (const ptrdiff_t offset : ring.at) take(offset);
  return count;
}

// The set bits of each ring one after another, four bits each (the lowest
// first), and how many they are: each candidate's place in the output is
// known from the ring alone.
struct RingOrder {
  std::array<uint32_t, 256> ks{};
  std::array<uint8_t, 256> count{};
};
constexpr RingOrder MakeRingOrder() {
  RingOrder order;
  for (uint32_t ring = 0; ring < 256; ++ring)
    for (uint32_t k = 0; k < 8; ++k)
      if (ring >> k & 1u) order.ks[ring] |= k << (4 * order.count[ring]++);
  return order;
}
inline constexpr RingOrder kRingOrder = MakeRingOrder();

// The candidates of `g` whose ring bits are set in `ring`, in the ring's
// order, written to `added` (room for eight); returns how many.
inline size_t EmitCandidates(Grown g, uint32_t ring, const RingOffsets& offsets, Grown* __restrict added) {
  const uint32_t ks = kRingOrder.ks[ring];
  for (int32_t j = 0; j < 8; ++j) added[j] = {uint32_t(ptrdiff_t(g.at) + offsets.at[ks >> (4 * j) & 7u]), g.bar};
  return kRingOrder.count[ring];
}

#ifdef __SSE2__
// For each ring, the offsets in a plane `w` wide of the neighbours
// EmitCandidates writes, in its order (all eight: the set ones first):
// worked out once a plane, so that a front pixel's candidates take four
// stores (EmitCandidatesSse2).
struct CandidateOffsets {
  explicit CandidateOffsets(ptrdiff_t w) {
    const RingOffsets ring(w);
    for (uint32_t r = 0; r < 256; ++r)
      for (int32_t j = 0; j < 8; ++j) at[r][j] = int32_t(ring.at[kRingOrder.ks[r] >> (4 * j) & 7u]);
  }
  alignas(16) int32_t at[256][8];
};

// EmitCandidates, all eight entries alike, from the offsets of its ring.
inline size_t EmitCandidatesSse2(Grown g, uint32_t ring, const CandidateOffsets& offsets, Grown* __restrict added) {
  int32_t bar;
  std::memcpy(&bar, &g.bar, sizeof bar);
  const __m128i at = _mm_set1_epi32(int32_t(g.at)), bars = _mm_set1_epi32(bar);
  const __m128i low = _mm_add_epi32(at, _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.at[ring])));
  const __m128i high = _mm_add_epi32(at, _mm_load_si128(reinterpret_cast<const __m128i*>(offsets.at[ring] + 4)));
  static_assert(sizeof(Grown) == 8, "an index and a bar");
  __m128i* const out = reinterpret_cast<__m128i*>(added);
  _mm_storeu_si128(out, _mm_unpacklo_epi32(low, bars));
  _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(low, bars));
  _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(high, bars));
  _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(high, bars));
  return kRingOrder.count[ring];
}

namespace band_rings {

// The ring bits (bit k: neighbour k) of the pixels at x - 1, x and x + 1
// (bits 0, 1 and 2) of the row above, the pixel's own row (x itself none)
// and the row below.
constexpr std::array<uint8_t, 8> RowToRing(int32_t left, int32_t middle, int32_t right) {
  std::array<uint8_t, 8> ring{};
  for (uint32_t bits = 0; bits < 8; ++bits)
    ring[bits] = uint8_t((bits & 1 ? 1u << left : 0) | (bits & 2 && middle >= 0 ? 1u << middle : 0) |
                         (bits & 4 ? 1u << right : 0));
  return ring;
}
inline constexpr std::array<uint8_t, 8> kAbove = RowToRing(5, 6, 7), kOwn = RowToRing(4, -1, 0),
                                        kBelow = RowToRing(3, 2, 1);

// Bit j for each of the four pixels from `p` on that is not taken and not
// under `bars`.
inline uint32_t OpenFour(const uint8_t* t, const float* v, __m128 bars) {
  int32_t word;
  std::memcpy(&word, t, sizeof word);
  const uint32_t untaken = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_cvtsi32_si128(word), _mm_setzero_si128())));
  return untaken & uint32_t(_mm_movemask_ps(_mm_cmpnlt_ps(_mm_loadu_ps(v), bars)));
}

}  // namespace band_rings

// The ring bits of the same candidates: each of the three rows read as four
// bytes and four floats, the ring made from their masks. The row below is
// read from x - 2, so that no read passes the plane's last pixel.
inline uint32_t CandidateRingSse2(Grown g, const RingOffsets& offsets, const uint8_t* __restrict taken,
                                  const float* __restrict s) {
  using namespace band_rings;
  const ptrdiff_t w = offsets.w;
  const uint8_t* const t = taken + g.at;
  const float* const v = s + g.at;
  const __m128 bars = _mm_set1_ps(g.bar);
  return uint32_t(kAbove[OpenFour(t - w - 1, v - w - 1, bars) & 7]) | kOwn[OpenFour(t - 1, v - 1, bars) & 7] |
         kBelow[(OpenFour(t + w - 2, v + w - 2, bars) >> 1) & 7];
}

// CandidatesAroundScalar by the vector kernel.
inline size_t CandidatesAroundSse2(Grown g, const RingOffsets& offsets, const uint8_t* __restrict taken,
                                   const float* __restrict s, Grown* __restrict added) {
  return EmitCandidates(g, CandidateRingSse2(g, offsets, taken, s), offsets, added);
}
#endif

}  // namespace boundary

#endif
