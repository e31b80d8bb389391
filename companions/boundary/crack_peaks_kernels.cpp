// PeakRowSse2 (crack_peaks.h): one row of PeakAcrossCracks four pixels a
// step, from a ring of crack differences. Rows and columns outside the
// plane read 0, which never wins a largest of differences that are at
// least 0.
#include <algorithm>

#include "crack_peaks.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// PeakedResponse on four responses.
__m128i Peaked(const uint8_t* response, __m128 d, __m128 largest, __m128 depth) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i r = lanes::LoadFourBytes(response);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 share = lanes::Select(_mm_cmpgt_ps(largest, _mm_setzero_ps()), _mm_div_ps(d, largest), one);
  const __m128 kept = _mm_sub_ps(one, _mm_mul_ps(depth, _mm_sub_ps(one, share)));
  const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), kept), _mm_set1_ps(0.5f)));
  // At least 1 where the response was open, 0 where it was closed.
  const __m128i open = _mm_cmpgt_epi32(r, zero);
  const __m128i least = _mm_and_si128(open, _mm_set1_epi32(1));
  return _mm_and_si128(open, lanes::Select(_mm_cmpgt_epi32(v, least), v, least));
}

}  // namespace

void PeakRowSse2(ResponsePlanes& responses, const CrackDifferenceRing& ring, int32_t y, float depth) {
  const int32_t w = responses.a.width, h = responses.a.height, reach = ring.Reach();
  const float* da = ring.A(y);
  const float* db = ring.B(y);
  uint8_t *a = responses.a.Row(y), *b = responses.b.Row(y);
  const __m128 depthLanes = _mm_set1_ps(depth);
  // The rows within reach that lie in the plane, for the largest of A's
  // differences in each column.
  const float* across[2 * kMostPeakReach + 1];
  int32_t rows = 0;
  for (int32_t k = std::max(0, y - reach); k <= std::min(h - 1, y + reach); ++k) across[rows++] = ring.A(k);
  auto largestA = [&](int32_t x) {
    __m128 m = _mm_loadu_ps(da + x);
    for (int32_t k = 0; k < rows; ++k) m = lanes::Max(m, _mm_loadu_ps(across[k] + x));
    return m;
  };
  int32_t x = 0;
  for (; x + 4 <= w; x += 4) {
    __m128 largestB = _mm_loadu_ps(db + x);
    for (int32_t k = -reach; k <= reach; ++k) largestB = lanes::Max(largestB, _mm_loadu_ps(db + x + k));
    lanes::StoreFourBytes(a + x, Peaked(a + x, _mm_loadu_ps(da + x), largestA(x), depthLanes));
    lanes::StoreFourBytes(b + x, Peaked(b + x, _mm_loadu_ps(db + x), largestB, depthLanes));
  }
  for (; x < w; ++x) {
    float largestOfA = da[x], largestOfB = db[x];
    for (int32_t k = 0; k < rows; ++k) largestOfA = std::max(largestOfA, across[k][x]);
    for (int32_t k = -reach; k <= reach; ++k) largestOfB = std::max(largestOfB, db[x + k]);
    a[x] = PeakedResponse(a[x], da[x], largestOfA, depth);
    b[x] = PeakedResponse(b[x], db[x], largestOfB, depth);
  }
}

}  // namespace boundary
#endif
