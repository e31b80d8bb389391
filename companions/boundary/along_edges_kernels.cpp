// SmoothAlongEdges (along_edges.h) eight pixels a step inside the outermost
// rows and columns; those, and the few pixels left at a row's end, go
// through the scalar pixel. Equal to the scalar pass bit for bit.
#include "along_edges.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// Eight bytes as eight 16-bit lanes, and back.
__m128i LoadEight(const uint8_t* p) { return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128()); }
void StoreEight(uint8_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v)); }

// Two masks of four 32-bit lanes as one of eight 16-bit lanes.
__m128i Narrow(__m128 low, __m128 high) { return _mm_packs_epi32(_mm_castps_si128(low), _mm_castps_si128(high)); }

// The masks that pick each pixel's pair of neighbours along its tangent.
struct Tangents {
  __m128i vertical;  // steps along y only
  __m128i diagonal;  // steps along both
  __m128i rising;    // with both: x + 1 goes with y - 1 (gx and gy of one sign)
  __m128i flat;      // no gradient: the pixel stays as it was
};

// Four pixels' masks as 32-bit lanes: the tangent steps along x where
// 3 gy^2 >= gx^2, along y where 3 gx^2 >= gy^2.
void TangentsOfFour(const float* gxRow, const float* gyRow, __m128& vertical, __m128& diagonal, __m128& rising,
                    __m128& flat) {
  const __m128 three = _mm_set1_ps(3.0f), zero = _mm_setzero_ps();
  const __m128 gx = _mm_loadu_ps(gxRow), gy = _mm_loadu_ps(gyRow);
  const __m128 gx2 = _mm_mul_ps(gx, gx), gy2 = _mm_mul_ps(gy, gy);
  const __m128 stepsX = _mm_cmpge_ps(_mm_mul_ps(three, gy2), gx2);
  const __m128 stepsY = _mm_cmpge_ps(_mm_mul_ps(three, gx2), gy2);
  vertical = _mm_andnot_ps(stepsX, stepsY);
  diagonal = _mm_and_ps(stepsX, stepsY);
  rising = _mm_or_ps(_mm_and_ps(_mm_cmpgt_ps(gx, zero), _mm_cmpgt_ps(gy, zero)),
                     _mm_and_ps(_mm_cmplt_ps(gx, zero), _mm_cmplt_ps(gy, zero)));
  flat = _mm_and_ps(_mm_cmpeq_ps(gx, zero), _mm_cmpeq_ps(gy, zero));
}

Tangents TangentsOfEight(const float* gxRow, const float* gyRow) {
  __m128 v0, d0, r0, f0, v1, d1, r1, f1;
  TangentsOfFour(gxRow, gyRow, v0, d0, r0, f0);
  TangentsOfFour(gxRow + 4, gyRow + 4, v1, d1, r1, f1);
  return {Narrow(v0, v1), Narrow(d0, d1), Narrow(r0, r1), Narrow(f0, f1)};
}

// Eight pixels of one plane at x of row y: the rounded mean of each one and
// its pair along the tangent, (sum + 1) / 3, exact for sums up to 765 as
// (sum + 1) * 21846 / 65536; an open response at least 1.
inline __m128i AlongEight(const BytePlane& plane, int32_t x, int32_t y, const Tangents& t) {
  const uint8_t *up = plane.Row(y - 1) + x, *row = plane.Row(y) + x, *below = plane.Row(y + 1) + x;
  const __m128i self = LoadEight(row);
  const __m128i horizontal = _mm_add_epi16(LoadEight(row - 1), LoadEight(row + 1));
  const __m128i vertical = _mm_add_epi16(LoadEight(up), LoadEight(below));
  const __m128i risingPair = _mm_add_epi16(LoadEight(up + 1), LoadEight(below - 1));
  const __m128i fallingPair = _mm_add_epi16(LoadEight(up - 1), LoadEight(below + 1));
  const __m128i pair =
      lanes::Select(t.vertical, vertical, lanes::Select(t.diagonal, lanes::Select(t.rising, risingPair, fallingPair), horizontal));
  const __m128i sum = _mm_add_epi16(_mm_add_epi16(self, pair), _mm_set1_epi16(1));
  const __m128i mean = _mm_mulhi_epu16(sum, _mm_set1_epi16(21846));
  const __m128i open = _mm_cmpgt_epi16(self, _mm_setzero_si128());
  return lanes::Select(open, _mm_max_epi16(mean, _mm_set1_epi16(1)), mean);
}

}  // namespace

ResponsePlanes SmoothAlongEdgesSse2(const ResponsePlanes& responses, const Gradient& fine) {
  const int32_t w = responses.a.width, h = responses.a.height;
  ResponsePlanes out = responses;
  for (int32_t y = 0; y < h; ++y) {
    int32_t x = 0;
    if (y > 0 && y + 1 < h) {
      SmoothAlongEdgesPixel(responses, fine, 0, y, out);
      for (x = 1; x + 8 < w; x += 8) {
        const Tangents t = TangentsOfEight(fine.gx.Row(y) + x, fine.gy.Row(y) + x);
        const __m128i a = AlongEight(responses.a, x, y, t), b = AlongEight(responses.b, x, y, t);
        // Pixels without a gradient or without a response stay as they were.
        const __m128i oldA = LoadEight(responses.a.Row(y) + x), oldB = LoadEight(responses.b.Row(y) + x);
        const __m128i keep = _mm_or_si128(t.flat, _mm_cmpeq_epi16(_mm_or_si128(oldA, oldB), _mm_setzero_si128()));
        StoreEight(out.a.Row(y) + x, lanes::Select(keep, oldA, a));
        StoreEight(out.b.Row(y) + x, lanes::Select(keep, oldB, b));
      }
    }
    for (; x < w; ++x) SmoothAlongEdgesPixel(responses, fine, x, y, out);
  }
  return out;
}

}  // namespace boundary
#endif
