#include "boundary_strength_kernels.h"

#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// SampleInside (boundary_strength.cpp) of four points: each lane's 2 x 2
// floats are read as two pairs, then the scalar pass's arithmetic.
__m128 SampleInsideLanes(const FloatPlane& plane, __m128 x, __m128 y) {
  const __m128i x0 = _mm_cvttps_epi32(x), y0 = _mm_cvttps_epi32(y);
  const __m128 fx = _mm_sub_ps(x, _mm_cvtepi32_ps(x0)), fy = _mm_sub_ps(y, _mm_cvtepi32_ps(y0));
  alignas(16) int32_t xs[4], ys[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(xs), x0);
  _mm_store_si128(reinterpret_cast<__m128i*>(ys), y0);
  const float* at[4];
  for (int32_t j = 0; j < 4; ++j) at[j] = plane.Row(ys[j]) + xs[j];
  const size_t w = size_t(plane.width);
  // Pairs of lanes 0, 1 and 2, 3, then their left and right halves.
  auto pairs = [](const float* a, const float* b) {
    return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)),
                        reinterpret_cast<const __m64*>(b));
  };
  const __m128 top01 = pairs(at[0], at[1]), top23 = pairs(at[2], at[3]);
  const __m128 below01 = pairs(at[0] + w, at[1] + w), below23 = pairs(at[2] + w, at[3] + w);
  const __m128 topLeft = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 topRight = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 belowLeft = _mm_shuffle_ps(below01, below23, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 belowRight = _mm_shuffle_ps(below01, below23, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 top = _mm_add_ps(topLeft, _mm_mul_ps(fx, _mm_sub_ps(topRight, topLeft)));
  const __m128 bottom = _mm_add_ps(belowLeft, _mm_mul_ps(fx, _mm_sub_ps(belowRight, belowLeft)));
  return _mm_add_ps(top, _mm_mul_ps(fy, _mm_sub_ps(bottom, top)));
}

}  // namespace

FloatPlane BoundaryStrengthSse2(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                                const Tuning& tuning) {
  FloatPlane out(located.width, located.height);
  WriteStrengthSse2(fine, located, surround, tuning, out);
  return out;
}

void WriteStrengthSse2(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                       const Tuning& tuning, FloatPlane& out) {
  const int32_t w = located.width, h = located.height;
  const StrengthSampling sampling = StrengthSamplingOf(tuning);
  const int32_t margin = sampling.margin;
  const __m128 zero = _mm_setzero_ps(), weight = _mm_set1_ps(sampling.weight), reach = _mm_set1_ps(sampling.reach);
  const __m128 steps = _mm_setr_ps(0, 1, 2, 3);
  for (int32_t y = 0; y < h; ++y) {
    float* o = out.Row(y);
    int32_t x = 0;
    auto rest = [&](int32_t to) {
      for (; x < to; ++x) o[x] = StrengthAt(fine, located, surround, x, y, sampling);
    };
    if (y < margin || y + margin >= h) {
      rest(w);
      continue;
    }
    rest(margin);
    const float *here = located.Row(y), *m = fine.magnitude.Row(y), *gx = fine.gx.Row(y), *gy = fine.gy.Row(y);
    const __m128 ys = _mm_set1_ps(float(y));
    for (; x + 4 + margin <= w; x += 4) {
      const __m128 located4 = _mm_loadu_ps(here + x);
      const __m128 some = _mm_cmpgt_ps(located4, zero);
      if (_mm_movemask_ps(some) == 0) {
        _mm_storeu_ps(o + x, zero);
        continue;
      }
      // Lanes without contrast read the pixel itself, so that their
      // samples stay inside the plane; their result is 0 all the same.
      const __m128 m4 = _mm_loadu_ps(m + x);
      const __m128 read = _mm_and_ps(some, _mm_cmpgt_ps(m4, zero));
      const __m128 nx = _mm_and_ps(read, _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(gx + x), m4), reach));
      const __m128 ny = _mm_and_ps(read, _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(gy + x), m4), reach));
      const __m128 xs = _mm_add_ps(_mm_set1_ps(float(x)), steps);
      const __m128 ahead = SampleInsideLanes(surround, _mm_add_ps(xs, nx), _mm_add_ps(ys, ny));
      const __m128 behind = SampleInsideLanes(surround, _mm_sub_ps(xs, nx), _mm_sub_ps(ys, ny));
      const __m128 strength = lanes::Max(zero, _mm_sub_ps(located4, _mm_mul_ps(weight, lanes::Min(ahead, behind))));
      _mm_storeu_ps(o + x, _mm_and_ps(some, strength));
    }
    rest(w);
  }
}

}  // namespace boundary
#endif
