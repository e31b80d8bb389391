// Smoothing and the colour gradient: per pixel, the Sobel derivatives of the
// plane whose gradient is strongest there.
#ifndef ZEMBOR_GRADIENT_FIELD_H
#define ZEMBOR_GRADIENT_FIELD_H

#include <cstdint>
#include <vector>

namespace zembor {

struct GradientField {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<int16_t> dx;         // Sobel d/dx, -1020 ... 1020
  std::vector<int16_t> dy;         // Sobel d/dy
  std::vector<int32_t> magnitude2;  // dx^2 + dy^2
};

// Binomial smoothing of one plane with half-width `radius` (0 ... 4):
// `scratch` and `out` hold width * height bytes each.
void SmoothPlane(const uint8_t* in, int32_t width, int32_t height, int32_t radius,
                 uint8_t* scratch, uint8_t* out);

// Smooths each of the `planeCount` planes and keeps the strongest gradient.
// Throws std::bad_alloc when memory runs out.
void ComputeGradient(uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                     int32_t radius, GradientField& field);

}  // namespace zembor

#endif
