// Smoothing and the colour gradient: per pixel, the Sobel derivatives of the
// plane whose gradient is strongest there, delivered row by row.
#ifndef ZEMBOR_GRADIENT_FIELD_H
#define ZEMBOR_GRADIENT_FIELD_H

#include <cstdint>
#include <vector>

namespace zembor {

// Binomial smoothing of one plane: `radius` (0 ... 4) passes of the 1-2-1
// kernel along each axis, a sampled Gaussian of variance radius / 2,
// borders repeated. `scratch` and `out` hold width * height bytes each.
void SmoothPlane(const uint8_t* in, int32_t width, int32_t height, int32_t radius,
                 uint8_t* scratch, uint8_t* out);

// One row of the colour gradient.
struct GradientRow {
  std::vector<int16_t> dx;          // Sobel d/dx, -1020 ... 1020
  std::vector<int16_t> dy;          // Sobel d/dy
  std::vector<int32_t> magnitude2;  // dx^2 + dy^2
};

// The smoothed planes of one call, and the gradient of any row of them.
class ColourGradient {
 public:
  // Smooths the first `planeCount` planes. Throws std::bad_alloc.
  ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                 int32_t radius);
  // The Sobel derivatives of row y of the plane with the strongest gradient
  // at each pixel (the earlier plane on a tie).
  void Row(int32_t y, GradientRow& row);

 private:
  int32_t width_, height_, planeCount_;
  std::vector<uint8_t> smoothed_;  // planeCount_ planes
  GradientRow planeRow_;           // one plane's row while merging
};

}  // namespace zembor

#endif
