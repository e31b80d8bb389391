// Small SSE2 helpers of the vector kernels. Each lane does what the scalar
// pass does to one pixel, in the same order, so that results are equal bit
// for bit: std::max(a, b) is _mm_max_ps(b, a) (it keeps `a` unless `b` is
// larger), std::fabs clears the sign bit, and there is no fused multiply-add
// on the baseline.
#ifndef BOUNDARY_SSE2_LANES_H
#define BOUNDARY_SSE2_LANES_H

#ifdef __SSE2__
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace boundary::lanes {

inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// `yes` where `mask` is set, `no` elsewhere.
inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// The same for integer lanes.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// Four bytes as four 32-bit lanes, and the low bytes of four 32-bit lanes
// (each 0 ... 255) as four bytes.
inline __m128i LoadFourBytes(const uint8_t* p) {
  int32_t packed;
  std::memcpy(&packed, p, 4);
  const __m128i zero = _mm_setzero_si128();
  return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
}
inline void StoreFourBytes(uint8_t* p, __m128i v) {
  const __m128i words = _mm_packs_epi32(v, v);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(p, &bytes, 4);
}

// std::max(a, b) and std::min(a, b), lane by lane.
inline __m128 Max(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
inline __m128 Min(__m128 a, __m128 b) { return _mm_min_ps(b, a); }

}  // namespace boundary::lanes

#endif
#endif
