// PeakAcrossCracks (crack_peaks.h) four pixels a step. The crack
// differences come a row at a time into rings of 2 reach + 1 rows, so that
// no whole plane of them is kept; rows and columns outside the plane read
// 0, which never wins a largest of differences that are at least 0.
#include <algorithm>
#include <cstring>

#include "crack_peaks.h"
#include "plane_rows.h"
#include "responses_kernels.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// Four responses from the low bytes of four 32-bit lanes.
void StoreBytes(uint8_t* out, __m128i v) {
  const __m128i words = _mm_packs_epi32(v, v);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(out, &bytes, 4);
}

// PeakedResponse on four responses.
__m128i Peaked(const uint8_t* response, __m128 d, __m128 largest, __m128 depth) {
  int32_t packed;
  std::memcpy(&packed, response, 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i r = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(packed), zero), zero);
  const __m128 one = _mm_set1_ps(1.0f);
  const __m128 share = lanes::Select(_mm_cmpgt_ps(largest, _mm_setzero_ps()), _mm_div_ps(d, largest), one);
  const __m128 kept = _mm_sub_ps(one, _mm_mul_ps(depth, _mm_sub_ps(one, share)));
  __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(r), kept), _mm_set1_ps(0.5f)));
  // At least 1 where the response was open, 0 where it was closed.
  const __m128i open = _mm_cmpgt_epi32(r, zero);
  const __m128i least = _mm_and_si128(open, _mm_set1_epi32(1));
  const __m128i atLeast = _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi32(v, least), v),
                                       _mm_andnot_si128(_mm_cmpgt_epi32(v, least), least));
  return _mm_and_si128(open, atLeast);
}

}  // namespace

ResponsePlanes PeakAcrossCracksSse2(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed,
                                    double depth, int32_t reach) {
  if (depth <= 0 || fineSmoothed.empty()) return responses;
  const int32_t w = responses.a.width, h = responses.a.height;
  if (w <= 0 || h <= 0) return responses;
  const int32_t span = 2 * reach + 1;
  const size_t stride = size_t(w) + 2 * size_t(reach);
  // Ring rows of A's differences; B's with `reach` zeros either side.
  std::vector<float> ringA(size_t(span) * size_t(w)), ringB(size_t(span) * stride, 0.0f);
  std::vector<float> largestA(size_t(w), 0.0f);
  auto rowA = [&](int32_t y) { return ringA.data() + size_t(y % span) * size_t(w); };
  auto rowB = [&](int32_t y) { return ringB.data() + size_t(y % span) * stride + size_t(reach); };
  PlaneRows rows(fineSmoothed.size());
  const __m128 depthLanes = _mm_set1_ps(float(depth));
  int32_t next = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (; next <= std::min(y + reach, h - 1); ++next) CrackDifferenceRowSse2(fineSmoothed, rows, next, rowA(next), rowB(next));
    const float* da = rowA(y);
    std::copy(da, da + w, largestA.begin());
    for (int32_t k = std::max(0, y - reach); k <= std::min(h - 1, y + reach); ++k) {
      const float* other = rowA(k);
      int32_t x = 0;
      for (; x + 4 <= w; x += 4)
        _mm_storeu_ps(largestA.data() + x, lanes::Max(_mm_loadu_ps(largestA.data() + x), _mm_loadu_ps(other + x)));
      for (; x < w; ++x) largestA[size_t(x)] = std::max(largestA[size_t(x)], other[x]);
    }
    const float* db = rowB(y);
    uint8_t *a = responses.a.Row(y), *b = responses.b.Row(y);
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128 largestB = _mm_loadu_ps(db + x);
      for (int32_t k = -reach; k <= reach; ++k) largestB = lanes::Max(largestB, _mm_loadu_ps(db + x + k));
      StoreBytes(a + x, Peaked(a + x, _mm_loadu_ps(da + x), _mm_loadu_ps(largestA.data() + x), depthLanes));
      StoreBytes(b + x, Peaked(b + x, _mm_loadu_ps(db + x), largestB, depthLanes));
    }
    for (; x < w; ++x) {
      float largestB = db[x];
      for (int32_t k = -reach; k <= reach; ++k) largestB = std::max(largestB, db[x + k]);
      a[x] = PeakedResponse(a[x], da[x], largestA[size_t(x)], float(depth));
      b[x] = PeakedResponse(b[x], db[x], largestB, float(depth));
    }
  }
  return responses;
}

}  // namespace boundary
#endif
