// The noise of the planes, from a residual that cancels smooth shading.
#ifndef BOUNDARY_NOISE_H
#define BOUNDARY_NOISE_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace boundary {

// The standard deviation of the noise in grey levels: per plane the median
// of |4 I - 2 (side neighbours) + (corner neighbours)| (zero on any linear
// ramp, norm 6) over every third row and second column, the largest over
// the planes. Edges and texture are a minority of pixels and leave the
// median near the noise. EstimateNoiseScalar is the definition, counting
// the residuals with CountResiduals; EstimateNoise counts them with the
// vector kernel (noise_kernels.h), which counts the same.
double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height);
double EstimateNoiseScalar(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height);

// The residual's largest value, and the rows and columns it is read on.
constexpr int32_t kLargestResidual = 16 * 255, kResidualRowStep = 3, kResidualColumnStep = 2;

// The residual at q, in a plane whose rows are w bytes apart.
inline int32_t Residual(const uint8_t* q, ptrdiff_t w) {
  const int32_t sides = q[-1] + q[1] + q[-w] + q[w], corners = q[-w - 1] + q[-w + 1] + q[w - 1] + q[w + 1];
  return std::abs(4 * q[0] - 2 * sides + corners);
}

// The residuals of one plane of width x height bytes added to `histogram`
// (kLargestResidual + 1 counts), at x = 1, 3, ... and y = 1, 4, ..., inside
// the outermost rows and columns.
void CountResiduals(const uint8_t* plane, int32_t width, int32_t height, uint32_t* histogram);

}  // namespace boundary

#endif
