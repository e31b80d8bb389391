// Small SSE2 helpers of the vector kernels. Each lane does what the scalar
// pass does to one pixel, in the same order, so that results are equal bit
// for bit: std::max(a, b) is _mm_max_ps(b, a) (it keeps `a` unless `b` is
// larger), std::fabs clears the sign bit, and there is no fused multiply-add
// on the baseline.
#ifndef BOUNDARY_SSE2_LANES_H
#define BOUNDARY_SSE2_LANES_H

#ifdef __SSE2__
#include <emmintrin.h>

namespace boundary::lanes {

inline __m128 Abs(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }

// `yes` where `mask` is set, `no` elsewhere.
inline __m128 Select(__m128 mask, __m128 yes, __m128 no) {
  return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}

// std::max(a, b) and std::min(a, b), lane by lane.
inline __m128 Max(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
inline __m128 Min(__m128 a, __m128 b) { return _mm_min_ps(b, a); }

}  // namespace boundary::lanes

#endif
#endif
