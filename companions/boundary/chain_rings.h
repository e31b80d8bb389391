// The ring of eight neighbours round a pixel of a chain plane, and a visit
// of the chain pixels with a given number of set neighbours: the ends of
// chains (one neighbour), their junctions (three or more) and the pixels
// that may thicken them (three or more, or a corner) are a few per cent of
// the chain pixels, which are a few per cent of the plane.
#ifndef BOUNDARY_CHAIN_RINGS_H
#define BOUNDARY_CHAIN_RINGS_H

#include <bit>
#include <cstddef>
#include <cstdint>

#include "kernels.h"
#include "plane.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace boundary {

// The ring of eight round the pixel at `p`, in a plane `w` wide, away from
// its border: bit k set when neighbour k (kNeighbourX/Y) is not zero.
inline uint32_t RingInside(const uint8_t* p, ptrdiff_t w) {
  return uint32_t(p[1] != 0) | uint32_t(p[w + 1] != 0) << 1 | uint32_t(p[w] != 0) << 2 | uint32_t(p[w - 1] != 0) << 3 |
         uint32_t(p[-1] != 0) << 4 | uint32_t(p[-w - 1] != 0) << 5 | uint32_t(p[-w] != 0) << 6 |
         uint32_t(p[-w + 1] != 0) << 7;
}

// The same anywhere, the plane's border too (outside it nothing is set).
[[gnu::noinline]] inline uint32_t RingAtBorder(const BytePlane& plane, int32_t x, int32_t y) {
  uint32_t ring = 0;
  for (int32_t k = 0; k < 8; ++k) {
    const int32_t nx = x + kNeighbourX[k], ny = y + kNeighbourY[k];
    if (plane.Inside(nx, ny) && plane.At(nx, ny) != 0) ring |= 1u << k;
  }
  return ring;
}

inline uint32_t Ring(const BytePlane& plane, int32_t x, int32_t y) {
  if (x > 0 && y > 0 && x + 1 < plane.width && y + 1 < plane.height)
    return RingInside(plane.values.data() + plane.Index(x, y), plane.width);
  return RingAtBorder(plane, x, y);
}

// Which chain pixels a pass visits, by their set neighbours: at least
// `least` and at most `most` of them, or, with `orCorner`, a side neighbour
// and one above or below (the two sides of a corner).
struct NeighbourFilter {
  int32_t least, most;
  bool orCorner;
};

inline bool Passes(const NeighbourFilter& filter, uint32_t ring) {
  const int32_t count = std::popcount(ring);
  return (count >= filter.least && count <= filter.most) ||
         (filter.orCorner && (ring & 0x11u) != 0 && (ring & 0x44u) != 0);
}

// f(x, y, index) for every set pixel of `plane` that passes `filter`, in
// raster order.
template <class F>
void ForEachWithNeighboursScalar(const BytePlane& plane, const NeighbourFilter& filter, F&& f) {
  ForEachSet(plane, [&](int32_t x, int32_t y, size_t i) {
    if (Passes(filter, Ring(plane, x, y))) f(x, y, i);
  });
}

#ifdef __SSE2__
// The same, sixteen pixels a step away from the border: each lane counts
// its set neighbours from the eight shifted rows of bytes; only the lanes
// that pass are visited.
template <class F>
void ForEachWithNeighboursSse2(const BytePlane& plane, const NeighbourFilter& filter, F&& f) {
  const int32_t w = plane.width, h = plane.height;
  auto one = [&](int32_t x, int32_t y) {
    const size_t i = plane.Index(x, y);
    if (plane.values[i] != 0 && Passes(filter, Ring(plane, x, y))) f(x, y, i);
  };
  const __m128i zero = _mm_setzero_si128(), eight = _mm_set1_epi8(8);
  const __m128i aboveLeast = _mm_set1_epi8(int8_t(filter.least - 1)), belowMost = _mm_set1_epi8(int8_t(filter.most + 1));
  const __m128i corners = filter.orCorner ? _mm_set1_epi8(-1) : zero;
  auto unset = [&](const uint8_t* p) { return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero); };
  for (int32_t y = 0; y < h; ++y) {
    int32_t x = 0;
    if (y > 0 && y + 1 < h) {
      const ptrdiff_t up = -ptrdiff_t(w), down = w;
      if (w > 0) one(0, y);
      for (x = 1; x + 16 < w; x += 16) {
        const uint8_t* p = plane.Row(y) + x;
        const __m128i centre = unset(p);
        if (_mm_movemask_epi8(centre) == 0xffff) continue;
        // 8 less one for every neighbour that is zero.
        const __m128i right = unset(p + 1), below = unset(p + down), left = unset(p - 1), above = unset(p + up);
        __m128i count = _mm_add_epi8(_mm_add_epi8(eight, _mm_add_epi8(right, below)), _mm_add_epi8(left, above));
        for (const ptrdiff_t offset : {up - 1, up + 1, down - 1, down + 1}) count = _mm_add_epi8(count, unset(p + offset));
        // A side and one above or below: not both sides unset, nor both of above and below.
        const __m128i corner = _mm_andnot_si128(_mm_or_si128(_mm_and_si128(right, left), _mm_and_si128(above, below)), corners);
        const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi8(count, aboveLeast), _mm_cmpgt_epi8(belowMost, count));
        const __m128i passes = _mm_andnot_si128(centre, _mm_or_si128(inRange, corner));
        for (uint32_t set = uint32_t(_mm_movemask_epi8(passes)); set != 0; set &= set - 1) {
          const int32_t j = x + std::countr_zero(set);
          f(j, y, plane.Index(j, y));
        }
      }
    }
    for (; x < w; ++x) one(x, y);
  }
}
#endif

template <class F>
void ForEachWithNeighbours(const BytePlane& plane, const NeighbourFilter& filter, F&& f) {
#if BOUNDARY_VECTOR_KERNELS
  ForEachWithNeighboursSse2(plane, filter, f);
#else
  ForEachWithNeighboursScalar(plane, filter, f);
#endif
}

}  // namespace boundary

#endif
