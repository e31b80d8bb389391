// Binomial smoothing of one plane: `radius` passes of the 1-2-1 kernel along
// each axis (a sampled Gaussian of variance radius / 2), borders repeated.
#ifndef ZEMBOR_BINOMIAL_SMOOTHING_H
#define ZEMBOR_BINOMIAL_SMOOTHING_H

#include <cstddef>
#include <cstdint>

namespace zembor {

constexpr int32_t kMaxSmoothingRadius = 4;

// Smooths `in` (width * height bytes, radius 0 ... kMaxSmoothingRadius) into
// the rows of `out`, row y at out + y * outStride. Throws std::bad_alloc.
void SmoothPlane(const uint8_t* in, int32_t width, int32_t height, int32_t radius, uint8_t* out,
                 size_t outStride);

}  // namespace zembor

#endif
