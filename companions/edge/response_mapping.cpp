#include "response_mapping.h"

#include <algorithm>
#include <cmath>

#include "sse2_lanes.h"

namespace zembor {
namespace {

inline void CompressOne(uint8_t& a, uint8_t& b, float scale) {
  const float fa = a, fb = b;
  const float squared = fa * fa + fb * fb;
  const float f = 255.0f * std::sqrt(squared) / (squared + scale * scale);
  a = uint8_t(fa * f + 0.5f);
  b = uint8_t(fb * f + 0.5f);
}

// Four pixels' a and b (as int32 lanes) mapped, rounded.
inline void CompressFour(__m128i& a, __m128i& b, __m128 scale2) {
  const __m128 fa = _mm_cvtepi32_ps(a), fb = _mm_cvtepi32_ps(b);
  const __m128 squared = _mm_add_ps(_mm_mul_ps(fa, fa), _mm_mul_ps(fb, fb));
  const __m128 f = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(255.0f), _mm_sqrt_ps(squared)), _mm_add_ps(squared, scale2));
  a = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(fa, f), _mm_set1_ps(0.5f)));
  b = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(fb, f), _mm_set1_ps(0.5f)));
}

// a^2 + b^2 of the eight mapped pairs of 16-bit lanes, as floats (exact:
// below 2^17), the larger per lane with `largest`: SSE2 has a max of float
// lanes, not of int32 ones.
inline __m128 LargerLength2(__m128 largest, __m128i a, __m128i b) {
  const __m128i lo = _mm_unpacklo_epi16(a, b), hi = _mm_unpackhi_epi16(a, b);
  const __m128 l2 = _mm_max_ps(_mm_cvtepi32_ps(_mm_madd_epi16(lo, lo)), _mm_cvtepi32_ps(_mm_madd_epi16(hi, hi)));
  return _mm_max_ps(largest, l2);
}

}  // namespace

int32_t CompressResponses(uint8_t* a, uint8_t* b, size_t count, const float* scales) {
  const __m128i zero = _mm_setzero_si128();
  __m128 largest = _mm_setzero_ps();
  size_t i = 0;
  // Sixteen at a time: bytes widened to four groups of int32 lanes.
  for (; i + 16 <= count; i += 16) {
    const __m128i va = LoadLanes(a + i), vb = LoadLanes(b + i);
    const __m128i a16[2] = {_mm_unpacklo_epi8(va, zero), _mm_unpackhi_epi8(va, zero)};
    const __m128i b16[2] = {_mm_unpacklo_epi8(vb, zero), _mm_unpackhi_epi8(vb, zero)};
    __m128i outA[2], outB[2];
    for (int h = 0; h < 2; ++h) {
      __m128i a0 = _mm_unpacklo_epi16(a16[h], zero), a1 = _mm_unpackhi_epi16(a16[h], zero);
      __m128i b0 = _mm_unpacklo_epi16(b16[h], zero), b1 = _mm_unpackhi_epi16(b16[h], zero);
      const __m128 s0 = _mm_loadu_ps(scales + i + 8 * size_t(h)), s1 = _mm_loadu_ps(scales + i + 8 * size_t(h) + 4);
      CompressFour(a0, b0, _mm_mul_ps(s0, s0));
      CompressFour(a1, b1, _mm_mul_ps(s1, s1));
      outA[h] = _mm_packs_epi32(a0, a1), outB[h] = _mm_packs_epi32(b0, b1);
      largest = LargerLength2(largest, outA[h], outB[h]);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(a + i), _mm_packus_epi16(outA[0], outA[1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(b + i), _mm_packus_epi16(outB[0], outB[1]));
  }
  alignas(16) float lanes[4];
  _mm_store_ps(lanes, largest);
  auto largest2 = int32_t(std::max(std::max(lanes[0], lanes[1]), std::max(lanes[2], lanes[3])));
  for (; i < count; ++i) {
    CompressOne(a[i], b[i], scales[i]);
    largest2 = std::max(largest2, int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i]);
  }
  return largest2;
}

}  // namespace zembor
