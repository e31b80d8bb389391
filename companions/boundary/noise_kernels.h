// The vector kernel of CountResiduals (noise.h): eight residuals a step,
// each in a lane of sixteen bits with the scalar pass's integer arithmetic,
// so that it counts exactly the same.
#ifndef BOUNDARY_NOISE_KERNELS_H
#define BOUNDARY_NOISE_KERNELS_H

#include <cstdint>

#ifdef __SSE2__
namespace boundary {

void CountResidualsSse2(const uint8_t* plane, int32_t width, int32_t height, uint32_t* histogram);

}  // namespace boundary
#endif

#endif
