#include "responses_kernels.h"

#include <algorithm>
#include <cstring>

#include "crack_peaks.h"
#include "plane_rows.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// The neighbourhood share of each row (responses.cpp's NeighbourhoodShare)
// from a ring of three rows, each the largest share over three columns: the
// largest over the 3 x 3 block is the largest of those, and a clamped
// neighbour is a pixel of the block already.
class NeighbourhoodRows {
 public:
  NeighbourhoodRows(const Gradient& fine, const FloatPlane& strength)
      : fine_(fine), strength_(strength), w_(strength.width), h_(strength.height), padded_(size_t(w_ + 2)),
        ring_(3 * size_t(w_)), row_(size_t(w_)) {}

  float* Row(int32_t y) {
    for (; across_ <= std::min(y + 1, h_ - 1); ++across_) Across(across_);
    const float *up = Ring(std::max(y - 1, 0)), *mid = Ring(y), *down = Ring(std::min(y + 1, h_ - 1));
    const __m128 zero = _mm_setzero_ps();
    int32_t x = 0;
    for (; x + 4 <= w_; x += 4) {
      const __m128 best = lanes::Max(lanes::Max(lanes::Max(zero, _mm_loadu_ps(up + x)), _mm_loadu_ps(mid + x)),
                                     _mm_loadu_ps(down + x));
      _mm_storeu_ps(row_.data() + x, best);
    }
    for (; x < w_; ++x) row_[size_t(x)] = std::max(std::max(std::max(0.0f, up[x]), mid[x]), down[x]);
    return row_.data();
  }

 private:
  float* Ring(int32_t y) { return ring_.data() + size_t(y % 3) * size_t(w_); }

  // Row y's shares, each the largest over its three columns.
  void Across(int32_t y) {
    const float *m = fine_.magnitude.Row(y), *s = strength_.Row(y);
    float* share = padded_.data() + 1;
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    int32_t x = 0;
    for (; x + 4 <= w_; x += 4) {
      const __m128 mx = _mm_loadu_ps(m + x);
      const __m128 part = lanes::Min(one, _mm_div_ps(_mm_loadu_ps(s + x), mx));
      _mm_storeu_ps(share + x, lanes::Select(_mm_cmpgt_ps(mx, zero), part, zero));
    }
    for (; x < w_; ++x) share[x] = BoundaryShare(m[x], s[x]);
    share[-1] = share[0], share[w_] = share[w_ - 1];
    float* out = Ring(y);
    for (x = 0; x + 4 <= w_; x += 4) {
      const __m128 best = lanes::Max(lanes::Max(lanes::Max(zero, _mm_loadu_ps(share + x - 1)), _mm_loadu_ps(share + x)),
                                     _mm_loadu_ps(share + x + 1));
      _mm_storeu_ps(out + x, best);
    }
    for (; x < w_; ++x) out[x] = std::max(std::max(std::max(0.0f, share[x - 1]), share[x]), share[x + 1]);
  }

  const Gradient& fine_;
  const FloatPlane& strength_;
  int32_t w_, h_, across_ = 0;
  std::vector<float> padded_, ring_, row_;
};

// Four bytes from the low bytes of four 32-bit lanes, each at most max(v, least).
void StoreBytes(uint8_t* out, __m128i v, __m128i least) {
  const __m128i words = _mm_max_epi16(_mm_packs_epi32(v, v), _mm_packs_epi32(least, least));
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(out, &bytes, 4);
}

// 1 where a response reaches the least that keeps a crack open, else 0.
__m128i Least(__m128 response) {
  return _mm_and_si128(_mm_castps_si128(_mm_cmpge_ps(response, _mm_set1_ps(0.5f))), _mm_set1_epi32(1));
}

// The crack differences of x ... x + 3 (0 < x, x + 4 < width), each the
// largest over the planes: across the top crack into `a`, across the left
// one into `b`. The planes' count known at compile time for the usual one
// and three, so that the loop over them unrolls.
template <size_t kPlanes>
void CracksOf(const PlaneRows& rows, size_t planes, int32_t x, __m128& a, __m128& b) {
  const __m128 two = _mm_set1_ps(2.0f);
  a = _mm_setzero_ps(), b = _mm_setzero_ps();
  const size_t count = kPlanes ? kPlanes : planes;
  for (size_t c = 0; c < count; ++c) {
    const float *up = rows.up[c] + x, *row = rows.row[c] + x, *down = rows.down[c] + x;
    const __m128 rowLeft = _mm_loadu_ps(row - 1), rowMid = _mm_loadu_ps(row), upMid = _mm_loadu_ps(up);
    const __m128 upLeft = _mm_loadu_ps(up - 1);
    // Across the top crack, weighted 1-2-1 over three columns.
    const __m128 across = _mm_add_ps(
        _mm_add_ps(lanes::Abs(_mm_sub_ps(rowLeft, upLeft)), _mm_mul_ps(two, lanes::Abs(_mm_sub_ps(rowMid, upMid)))),
        lanes::Abs(_mm_sub_ps(_mm_loadu_ps(row + 1), _mm_loadu_ps(up + 1))));
    a = lanes::Max(a, across);
    // Across the left crack, weighted 1-2-1 over three rows.
    const __m128 left = _mm_add_ps(
        _mm_add_ps(lanes::Abs(_mm_sub_ps(upMid, upLeft)), _mm_mul_ps(two, lanes::Abs(_mm_sub_ps(rowMid, rowLeft)))),
        lanes::Abs(_mm_sub_ps(_mm_loadu_ps(down), _mm_loadu_ps(down - 1))));
    b = lanes::Max(b, left);
  }
}

void Cracks(const PlaneRows& rows, int32_t x, __m128& a, __m128& b) {
  const size_t planes = rows.row.size();
  if (planes == 3) return CracksOf<3>(rows, planes, x, a, b);
  if (planes == 1) return CracksOf<1>(rows, planes, x, a, b);
  CracksOf<0>(rows, planes, x, a, b);
}

}  // namespace

void CrackDifferenceRowSse2(const std::vector<FloatPlane>& fineSmoothed, PlaneRows& rows, int32_t y, float* a,
                            float* b) {
  const int32_t w = fineSmoothed[0].width, h = fineSmoothed[0].height;
  int32_t x = 0;
  if (y > 0 && y + 1 < h) {
    rows.Of(fineSmoothed, y);
    CrackDifferences(fineSmoothed, 0, y, a[0], b[0]);
    for (x = 1; x + 4 < w; x += 4) {
      __m128 va, vb;
      Cracks(rows, x, va, vb);
      _mm_storeu_ps(a + x, va);
      _mm_storeu_ps(b + x, vb);
    }
  }
  for (; x < w; ++x) CrackDifferences(fineSmoothed, x, y, a[x], b[x]);
}

ResponsePlanes CrackResponsesSse2(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                  const FloatPlane& strength, double scale, const FloatPlane* gain, double peakDepth,
                                  int32_t peakReach) {
  const int32_t w = strength.width, h = strength.height;
  ResponsePlanes out{BytePlane(w, h, kUnset), BytePlane(w, h, kUnset)};
  if (w <= 0 || h <= 0) return out;
  const CrackScale crack = CrackScaleOf(fineSigma, scale);
  NeighbourhoodRows neighbourhood(fine, strength);
  PlaneRows rows(fineSmoothed.size());
  // The rows' crack differences in rings (crack_peaks.h says why the
  // peaks need rows above and below).
  const bool peaked = peakDepth > 0;
  CrackDifferenceRing ring(w, peaked ? peakReach : 0);
  const __m128 unit = _mm_set1_ps(crack.unit), s2 = _mm_set1_ps(crack.s2);
  const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f), full = _mm_set1_ps(255.0f);
  for (int32_t y = 0; y < h; ++y) {
    float* share = neighbourhood.Row(y);
    if (gain) {
      const float* g = gain->Row(y);
      for (int32_t i = 0; i < w; ++i) share[i] *= g[i];
    }
    float *crackA = ring.A(y), *crackB = ring.B(y);
    CrackDifferenceRowSse2(fineSmoothed, rows, y, crackA, crackB);
    uint8_t *outA = out.a.Row(y), *outB = out.b.Row(y);
    int32_t x = 0;
    for (; x + 4 <= w; x += 4) {
      __m128 a = _mm_mul_ps(_mm_loadu_ps(crackA + x), unit), b = _mm_mul_ps(_mm_loadu_ps(crackB + x), unit);
      const __m128i leastA = Least(a), leastB = Least(b);
      const __m128 sh = _mm_loadu_ps(share + x);
      a = _mm_mul_ps(a, sh), b = _mm_mul_ps(b, sh);
      const __m128 c2 = _mm_add_ps(_mm_mul_ps(a, a), _mm_mul_ps(b, b));
      const __m128 f = _mm_div_ps(_mm_mul_ps(full, _mm_sqrt_ps(c2)), _mm_add_ps(c2, s2));
      const __m128 open = _mm_cmpgt_ps(c2, zero);
      const __m128 byteA = lanes::Select(open, lanes::Min(full, _mm_add_ps(_mm_mul_ps(a, f), half)), zero);
      const __m128 byteB = lanes::Select(open, lanes::Min(full, _mm_add_ps(_mm_mul_ps(b, f), half)), zero);
      StoreBytes(outA + x, _mm_cvttps_epi32(byteA), leastA);
      StoreBytes(outB + x, _mm_cvttps_epi32(byteB), leastB);
    }
    for (; x < w; ++x) CrackBytes(crackA[x], crackB[x], share[x], crack, outA[x], outB[x]);
    if (peaked && y >= peakReach) PeakRowSse2(out, ring, y - peakReach, float(peakDepth));
  }
  if (peaked)
    for (int32_t y = std::max(0, h - peakReach); y < h; ++y) PeakRowSse2(out, ring, y, float(peakDepth));
  return out;
}

}  // namespace boundary
#endif
