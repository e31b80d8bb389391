#include "boundary_strength_kernels.h"

#include <algorithm>
#include <vector>

#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// a * b of each 32-bit lane, for products below 2^32 (SSE2 multiplies
// only the even lanes at a time).
__m128i MultiplyLanes(__m128i a, __m128i b) {
  const __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_si128(a, 4), _mm_srli_si128(b, 4));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Where SampleInside (boundary_strength.cpp) reads four points: the index of
// each one's top left pixel, and its fractions along x and y.
struct SampleSpots {
  std::vector<int32_t> at;
  std::vector<float> fx, fy;
  explicit SampleSpots(size_t n) : at(n), fx(n), fy(n) {}

  void Put(int32_t i, __m128 x, __m128 y, __m128i width) {
    const __m128i x0 = _mm_cvttps_epi32(x), y0 = _mm_cvttps_epi32(y);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at.data() + i), _mm_add_epi32(MultiplyLanes(y0, width), x0));
    _mm_storeu_ps(fx.data() + i, _mm_sub_ps(x, _mm_cvtepi32_ps(x0)));
    _mm_storeu_ps(fy.data() + i, _mm_sub_ps(y, _mm_cvtepi32_ps(y0)));
  }

  // SampleInside of the four points from i on: each one's 2 x 2 floats
  // read as two pairs, then the scalar pass's arithmetic.
  __m128 Sample(const FloatPlane& plane, int32_t i) const {
    const float* values = plane.values.data();
    const size_t w = size_t(plane.width);
    auto pairs = [](const float* a, const float* b) {
      return _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(a)),
                          reinterpret_cast<const __m64*>(b));
    };
    const float *p0 = values + at[size_t(i)], *p1 = values + at[size_t(i) + 1];
    const float *p2 = values + at[size_t(i) + 2], *p3 = values + at[size_t(i) + 3];
    // Pairs of lanes 0, 1 and 2, 3, then their left and right halves.
    const __m128 top01 = pairs(p0, p1), top23 = pairs(p2, p3);
    const __m128 below01 = pairs(p0 + w, p1 + w), below23 = pairs(p2 + w, p3 + w);
    const __m128 topLeft = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 topRight = _mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 belowLeft = _mm_shuffle_ps(below01, below23, _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 belowRight = _mm_shuffle_ps(below01, below23, _MM_SHUFFLE(3, 1, 3, 1));
    const __m128 fx4 = _mm_loadu_ps(fx.data() + i), fy4 = _mm_loadu_ps(fy.data() + i);
    const __m128 top = _mm_add_ps(topLeft, _mm_mul_ps(fx4, _mm_sub_ps(topRight, topLeft)));
    const __m128 bottom = _mm_add_ps(belowLeft, _mm_mul_ps(fx4, _mm_sub_ps(belowRight, belowLeft)));
    return _mm_add_ps(top, _mm_mul_ps(fy4, _mm_sub_ps(bottom, top)));
  }
};

}  // namespace

void WriteLocatedContrastSse2(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning,
                              FloatPlane& out) {
  const __m128 gain = _mm_set1_ps(float(tuning.softGain)), zero = _mm_setzero_ps();
  const float *m = fine.magnitude.values.data(), *c = contrast.values.data();
  float* o = out.values.data();
  const size_t n = out.values.size();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 m4 = _mm_loadu_ps(m + i);
    const __m128 located = lanes::Min(_mm_loadu_ps(c + i), _mm_mul_ps(gain, m4));
    _mm_storeu_ps(o + i, _mm_and_ps(_mm_cmpgt_ps(m4, zero), located));
  }
  const float soft = float(tuning.softGain);
  for (; i < n; ++i) o[i] = m[i] > 0 ? std::min(c[i], soft * m[i]) : 0.0f;
}

void WriteStrengthSse2(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                       const Tuning& tuning, FloatPlane& out) {
  const int32_t w = located.width, h = located.height;
  const StrengthSampling sampling = StrengthSamplingOf(tuning);
  const __m128 zero = _mm_setzero_ps(), weight = _mm_set1_ps(sampling.weight), reach = _mm_set1_ps(sampling.reach);
  const __m128 steps = _mm_setr_ps(0, 1, 2, 3);
  // Sample points with 0 <= x < w - 1 and 0 <= y < h - 1 read the same
  // with or without the border's clamping (SampleInside equals Sample there).
  const __m128 lastX = _mm_set1_ps(float(w - 1)), lastY = _mm_set1_ps(float(h - 1));
  auto within = [&](__m128 x, __m128 y) {
    return _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, zero), _mm_cmplt_ps(x, lastX)),
                      _mm_and_ps(_mm_cmpge_ps(y, zero), _mm_cmplt_ps(y, lastY)));
  };
  const __m128i width = _mm_set1_epi32(w);
  const size_t n = size_t(std::max(w, 0));
  SampleSpots ahead(n), behind(n);
  std::vector<uint8_t> inside(n / 4 + 1);  // per four pixels: every sample within
  const int32_t end = w / 4 * 4;
  for (int32_t y = 0; y < h; ++y) {
    float* o = out.Row(y);
    const float *here = located.Row(y), *m = fine.magnitude.Row(y), *gx = fine.gx.Row(y), *gy = fine.gy.Row(y);
    const __m128 ys = _mm_set1_ps(float(y));
    // Two loops: where each pixel samples, then the samples; apart, the
    // processor overlaps more pixels of each.
    for (int32_t x = 0; x < end; x += 4) {
      const __m128 m4 = _mm_loadu_ps(m + x);
      const __m128 read = _mm_and_ps(_mm_cmpgt_ps(_mm_loadu_ps(here + x), zero), _mm_cmpgt_ps(m4, zero));
      const __m128 nx = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(gx + x), m4), reach);
      const __m128 ny = _mm_mul_ps(_mm_div_ps(_mm_loadu_ps(gy + x), m4), reach);
      const __m128 xs = _mm_add_ps(_mm_set1_ps(float(x)), steps);
      // Lanes without contrast read the top left pixel, so that their
      // samples stay inside the plane; their result is 0 all the same.
      const __m128 aheadX = _mm_and_ps(read, _mm_add_ps(xs, nx)), aheadY = _mm_and_ps(read, _mm_add_ps(ys, ny));
      const __m128 behindX = _mm_and_ps(read, _mm_sub_ps(xs, nx)), behindY = _mm_and_ps(read, _mm_sub_ps(ys, ny));
      const __m128 all = _mm_and_ps(within(aheadX, aheadY), within(behindX, behindY));
      inside[size_t(x / 4)] = _mm_movemask_ps(_mm_or_ps(all, _mm_cmpeq_ps(read, zero))) == 0xf;
      ahead.Put(x, aheadX, aheadY, width);
      behind.Put(x, behindX, behindY, width);
    }
    for (int32_t x = 0; x < end; x += 4) {
      const __m128 located4 = _mm_loadu_ps(here + x);
      const __m128 some = _mm_cmpgt_ps(located4, zero);
      if (_mm_movemask_ps(some) == 0) {
        _mm_storeu_ps(o + x, zero);
      } else if (inside[size_t(x / 4)]) {
        const __m128 quiet = lanes::Min(ahead.Sample(surround, x), behind.Sample(surround, x));
        const __m128 strength = lanes::Max(zero, _mm_sub_ps(located4, _mm_mul_ps(weight, quiet)));
        _mm_storeu_ps(o + x, _mm_and_ps(some, strength));
      } else {
        for (int32_t i = x; i < x + 4; ++i) o[i] = StrengthAt(fine, located, surround, i, y, sampling);
      }
    }
    for (int32_t x = end; x < w; ++x) o[x] = StrengthAt(fine, located, surround, x, y, sampling);
  }
}

}  // namespace boundary
#endif
