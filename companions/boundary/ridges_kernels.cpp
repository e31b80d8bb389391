/*
 * Computes four ridge pixels at once by turning each branch of RidgeAt into a lane mask, then
 * choosing neighbours from the rows above, at and below through those masks. What is left at a
 * row's end goes to RidgeAt itself, so the two must keep the same comparisons and tie rule.
 */
#include "ridges_kernels.h"

#include <algorithm>
#include <cstring>

#include "ridges.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {

BytePlane RidgesSse2(const FloatPlane& strength, const Gradient& fine) {
  const int32_t w = strength.width, h = strength.height;
  BytePlane out(w, h, kUnset);
  // Every pixel is written: the outermost rows and columns 0.
  for (int32_t y = 0; y < h && w > 0; ++y) {
    uint8_t* row = out.Row(y);
    if (y == 0 || y + 1 == h) {
      std::fill(row, row + w, uint8_t(0));
    } else {
      row[0] = 0, row[w - 1] = 0;
    }
  }
  const __m128 flat = _mm_set1_ps(kRidgeFlat), steep = _mm_set1_ps(kRidgeSteep), zero = _mm_setzero_ps();
  const __m128i one = _mm_set1_epi32(1);
  for (int32_t y = 1; y + 1 < h; ++y) {
    const float *up = strength.Row(y - 1), *row = strength.Row(y), *down = strength.Row(y + 1);
    const float *gxs = fine.gx.Row(y), *gys = fine.gy.Row(y);
    uint8_t* o = out.Row(y);
    int32_t x = 1;
    // The last lane, x + 3, reads its neighbour x + 4, which must be at most w - 1. With w = 9 one
    // step covers 1 ... 4 and RidgeAt takes 5 ... 7.
    for (; x + 5 <= w; x += 4) {
      const __m128 s = _mm_loadu_ps(row + x), gx = _mm_loadu_ps(gxs + x), gy = _mm_loadu_ps(gys + x);
      const __m128 ax = lanes::Abs(gx), ay = lanes::Abs(gy);
      // Along x, along y, or one of the two diagonals: down to the right
      // where gx and gy have the same sign, up to the right where not.
      const __m128 alongX = _mm_cmple_ps(ay, _mm_mul_ps(flat, ax));
      // A zero gradient passes both slope tests; masking out alongX keeps the scalar order, x
      // first.
      const __m128 alongY = _mm_andnot_ps(alongX, _mm_cmpge_ps(ay, _mm_mul_ps(steep, ax)));
      const __m128 diagonal = _mm_andnot_ps(_mm_or_ps(alongX, alongY), _mm_castsi128_ps(_mm_set1_epi32(-1)));
      const __m128 falling = _mm_xor_ps(_mm_cmpgt_ps(gx, zero), _mm_cmpgt_ps(gy, zero));
      const __m128 downRight = _mm_andnot_ps(falling, diagonal), upRight = _mm_and_ps(falling, diagonal);
      // Starts from the pixel below, the alongY case; the diagonal masks exclude alongX and
      // alongY, so the later selections never override those.
      __m128 ahead = lanes::Select(alongX, _mm_loadu_ps(row + x + 1), _mm_loadu_ps(down + x));
      ahead = lanes::Select(downRight, _mm_loadu_ps(down + x + 1), ahead);
      ahead = lanes::Select(upRight, _mm_loadu_ps(up + x + 1), ahead);
      __m128 behind = lanes::Select(alongX, _mm_loadu_ps(row + x - 1), _mm_loadu_ps(up + x));
      behind = lanes::Select(downRight, _mm_loadu_ps(up + x - 1), behind);
      behind = lanes::Select(upRight, _mm_loadu_ps(down + x - 1), behind);
      const __m128 ridge = _mm_and_ps(_mm_cmpgt_ps(s, zero), _mm_and_ps(_mm_cmpgt_ps(s, ahead), _mm_cmpge_ps(s, behind)));
      const __m128i ones = _mm_and_si128(_mm_castps_si128(ridge), one);
      // Two packs narrow the lanes to bytes in order: lanes 1, 0, 0, 1 become bytes 1, 0, 0, 1
      // from o[x] on.
      const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(ones, ones), _mm_setzero_si128()));
      std::memcpy(o + x, &bytes, 4);
    }
    for (; x + 1 < w; ++x) o[x] = RidgeAt(strength, fine, x, y);
  }
  return out;
}

}  // namespace boundary
#endif
