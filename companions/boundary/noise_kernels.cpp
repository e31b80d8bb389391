#include "noise_kernels.h"

#include <cstddef>

#include "noise.h"

#ifdef __SSE2__
#include <emmintrin.h>

namespace boundary {
namespace {

// Bytes x - 1 ... x + 16 of a row as three lanes of sixteen bits each: the
// eight pixels x, x + 2, ..., x + 14, and the pixels left and right of each.
struct Thirds {
  __m128i left, centre, right;
};

Thirds ThirdsAt(const uint8_t* row, ptrdiff_t x) {
  const __m128i low = _mm_set1_epi16(0xff);
  const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x - 1));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1));
  return {_mm_and_si128(from, low), _mm_srli_epi16(from, 8), _mm_and_si128(next, low)};
}

}  // namespace

void CountResidualsSse2(const uint8_t* p, int32_t width, int32_t height, uint32_t* histogram) {
  const ptrdiff_t w = width;
  alignas(16) int16_t residuals[8];
  for (int32_t y = 1; y + 1 < height; y += kResidualRowStep) {
    const uint8_t *up = p + (y - 1) * w, *row = p + y * w, *down = p + (y + 1) * w;
    int32_t x = 1;
    // Eight samples while the loads, to x + 16, stay within the row.
    for (; x + 17 <= width; x += 8 * kResidualColumnStep) {
      const Thirds u = ThirdsAt(up, x), m = ThirdsAt(row, x), d = ThirdsAt(down, x);
      const __m128i sides = _mm_add_epi16(_mm_add_epi16(m.left, m.right), _mm_add_epi16(u.centre, d.centre));
      const __m128i corners = _mm_add_epi16(_mm_add_epi16(u.left, u.right), _mm_add_epi16(d.left, d.right));
      const __m128i r = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(m.centre, 2), _mm_slli_epi16(sides, 1)), corners);
      _mm_store_si128(reinterpret_cast<__m128i*>(residuals), _mm_max_epi16(r, _mm_sub_epi16(_mm_setzero_si128(), r)));
      for (int16_t v : residuals) ++histogram[size_t(v)];
    }
    for (; x + 1 < width; x += kResidualColumnStep) ++histogram[size_t(Residual(row + x, w))];
  }
}

}  // namespace boundary
#endif
