// The colour gradient of the smoothed planes, delivered row by row: per
// pixel the Sobel derivatives of the plane whose gradient is strongest there
// (for thinning and tracing), and the derivatives across the pixel's top and
// left cracks (for the path costs).
#ifndef ZEMBOR_GRADIENT_FIELD_H
#define ZEMBOR_GRADIENT_FIELD_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zembor {

// One row of the colour gradient.
struct GradientRow {
  std::vector<int16_t> dx;          // Sobel d/dx, -1020 ... 1020
  std::vector<int16_t> dy;          // Sobel d/dy
  std::vector<int32_t> magnitude2;  // dx^2 + dy^2
  // |I(x, y) - I(x, y - 1)| weighted 1-2-1 over columns x - 1 ... x + 1,
  // and |I(x, y) - I(x - 1, y)| weighted 1-2-1 over rows, 0 ... 1020, the
  // largest over the planes. Centred on the crack, not on the pixel, so that
  // a step between two rows peaks on the crack between them.
  std::vector<int16_t> topCrack;
  std::vector<int16_t> leftCrack;
};

// The smoothed planes of one call, and the gradient of any row of them.
class ColourGradient {
 public:
  // Smooths the first `planeCount` planes (binomial, `radius` passes).
  // Throws std::bad_alloc.
  ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                 int32_t radius);
  // Row y; borders repeated.
  void Row(int32_t y, GradientRow& row) const;

 private:
  int32_t width_, height_, planeCount_;
  size_t stride_;                  // width_ + 2: a repeated pixel at each end of a row
  std::unique_ptr<uint8_t[]> smoothed_;  // planeCount_ planes of height_ rows
  std::vector<const uint8_t*> planeStarts_;  // pixel 0 of each plane's row 0
};

}  // namespace zembor

#endif
