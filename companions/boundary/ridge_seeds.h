// A visit of the set pixels of a byte plane whose value in a float plane is
// not under a bar: the ridge pixels strong enough to seed a chain, a few
// per cent of the plane, with a branch that a photograph's ridges make
// unpredictable for every one of them when it is taken pixel by pixel.
#ifndef BOUNDARY_RIDGE_SEEDS_H
#define BOUNDARY_RIDGE_SEEDS_H

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "kernels.h"
#include "plane.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace boundary {

// The least float f with f >= v: a float s is at least v exactly when s >= f,
// and under v exactly when s < f (NaN neither), so that a plane of floats
// is compared in floats.
inline float LeastFloatAtOrAbove(double v) {
  const float f = float(v);
  return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

// f(x, y, index) for every pixel set in `on` whose value in `values` is not
// under `bar` (a NaN is not), in raster order. The planes are of one size.
template <class F>
void ForEachSetNotUnderScalar(const BytePlane& on, const FloatPlane& values, float bar, F&& f) {
  const float* const v = values.values.data();
  ForEachSet(on, [&](int32_t x, int32_t y, size_t i) {
    if (!(v[i] < bar)) f(x, y, i);
  });
}

#ifdef __SSE2__
// The same, sixteen pixels a step: a mask of the set bytes and one of the
// values under the bar, and only the pixels in neither visited.
template <class F>
void ForEachSetNotUnderSse2(const BytePlane& on, const FloatPlane& values, float bar, F&& f) {
  const int32_t w = on.width;
  const __m128 bars = _mm_set1_ps(bar);
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < on.height; ++y) {
    const uint8_t* const row = on.Row(y);
    const float* const v = values.Row(y);
    const size_t first = on.Index(0, y);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
      const uint32_t unset =
          uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), zero)));
      if (unset == 0xffff) continue;
      uint32_t under = 0;
      for (int32_t q = 0; q < 4; ++q)
        under |= uint32_t(_mm_movemask_ps(_mm_cmplt_ps(_mm_loadu_ps(v + x + 4 * q), bars))) << (4 * q);
      for (uint32_t set = ~(unset | under) & 0xffffu; set != 0; set &= set - 1) {
        const int32_t j = x + std::countr_zero(set);
        f(j, y, first + size_t(j));
      }
    }
    for (; x < w; ++x)
      if (row[x] && !(v[x] < bar)) f(x, y, first + size_t(x));
  }
}
#endif

template <class F>
void ForEachSetNotUnder(const BytePlane& on, const FloatPlane& values, float bar, F&& f) {
#if BOUNDARY_VECTOR_KERNELS
  ForEachSetNotUnderSse2(on, values, bar, f);
#else
  ForEachSetNotUnderScalar(on, values, bar, f);
#endif
}

}  // namespace boundary

#endif
