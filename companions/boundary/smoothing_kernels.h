// The vector kernel of GaussianSmooth (smoothing.h), equal to the scalar
// pass bit for bit: the same taps added in the same order, one pixel a
// lane. It streams: each row is filtered along x into a ring of as many rows
// as the kernel has taps, and each output row is the weighted sum of the
// ring's rows, so that no intermediate plane is made.
#ifndef BOUNDARY_SMOOTHING_KERNELS_H
#define BOUNDARY_SMOOTHING_KERNELS_H

#include <cstdint>

#include "plane.h"

#ifdef __SSE2__
namespace boundary {

// out[x] = sum over t = 0 ... taps - 1 of k[t] rows[t][x], added from t = 0
// on, for 0 <= x < width.
void WeightedRowSum(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width);

FloatPlane GaussianSmoothSse2(const FloatPlane& in, double sigma);

}  // namespace boundary
#endif

#endif
