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

// The neighbours of `g`, a pixel a row and a column away from the border of
// a plane `w` wide, that are not taken and not under its bar, in the ring's
// order (kNeighbourX/Y), written to `added` (room for eight); returns how
// many. Every neighbour is written and counted only when it is one.
inline size_t CandidatesAroundScalar(Grown g, ptrdiff_t w, const uint8_t* __restrict taken,
                                     const float* __restrict s, Grown* __restrict added) {
  const uint8_t* const t = taken + g.at;
  const float* const v = s + g.at;
  const float bar = g.bar;
  size_t count = 0;
  auto take = [&](ptrdiff_t offset) {
    added[count] = {uint32_t(ptrdiff_t(g.at) + offset), bar};
    count += size_t((t[offset] == 0) & !(v[offset] < bar));
  };
  take(1), take(w + 1), take(w), take(w - 1), take(-1), take(-w - 1), take(-w), take(-w + 1);
  return count;
}

#ifdef __SSE2__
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

// The same: each of the three rows read as four bytes and four floats, the
// ring made from their masks. The row below is read from x - 2, so that no
// read passes the plane's last pixel.
inline size_t CandidatesAroundSse2(Grown g, ptrdiff_t w, const uint8_t* __restrict taken, const float* __restrict s,
                                   Grown* __restrict added) {
  using namespace band_rings;
  const uint8_t* const t = taken + g.at;
  const float* const v = s + g.at;
  const __m128 bars = _mm_set1_ps(g.bar);
  const uint32_t ring = uint32_t(kAbove[OpenFour(t - w - 1, v - w - 1, bars) & 7]) |
                        kOwn[OpenFour(t - 1, v - 1, bars) & 7] | kBelow[(OpenFour(t + w - 2, v + w - 2, bars) >> 1) & 7];
  const ptrdiff_t offsets[8] = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
  size_t count = 0;
  for (int32_t k = 0; k < 8; ++k) {
    added[count] = {uint32_t(ptrdiff_t(g.at) + offsets[k]), g.bar};
    count += ring >> k & 1u;
  }
  return count;
}
#endif

inline size_t CandidatesAround(Grown g, ptrdiff_t w, const uint8_t* __restrict taken, const float* __restrict s,
                               Grown* __restrict added) {
#if BOUNDARY_VECTOR_KERNELS
  return CandidatesAroundSse2(g, w, taken, s, added);
#else
  return CandidatesAroundScalar(g, w, taken, s, added);
#endif
}

}  // namespace boundary

#endif
