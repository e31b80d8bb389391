// A row of squared Sobel magnitudes to their codes (MagnitudeCode), four
// square roots at a time with the same float operations as the scalar
// code, so that every code is the same.
#ifndef ZEMBOR_MAGNITUDE_CODES_H
#define ZEMBOR_MAGNITUDE_CODES_H

#include <cstdint>

#include "adaptive_thresholds.h"
#include "sse2_lanes.h"

namespace zembor {

// The codes of magnitude2[0 ... 7] in 16-bit lanes.
inline __m128i EightCodes(const int32_t* magnitude2) {
  const __m128 scale = _mm_set1_ps(kCodeScale / 4.0f), half = _mm_set1_ps(0.5f);
  __m128i four[2];
  for (int h = 0; h < 2; ++h) {
    const __m128 root = _mm_sqrt_ps(_mm_cvtepi32_ps(LoadLanes(magnitude2 + 4 * h)));
    four[h] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(root, scale), half));
  }
  // Codes stay below 2^15, so the signed pack keeps them.
  static_assert(kLargestCode < 32768, "codes fit signed 16-bit lanes");
  return _mm_packs_epi32(four[0], four[1]);
}

inline void CodeRow(const int32_t* magnitude2, int32_t width, uint16_t* codes) {
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + x), EightCodes(magnitude2 + x));
  for (; x < width; ++x) codes[x] = MagnitudeCode(magnitude2[x]);
}

}  // namespace zembor

#endif
