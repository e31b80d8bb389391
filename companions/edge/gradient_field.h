// The colour gradient of the smoothed planes, delivered row by row: per
// pixel the Sobel derivatives of the plane whose gradient is strongest there
// (for thinning and tracing), and the derivatives across the pixel's top and
// left cracks (for the path costs).
#ifndef ZEMBOR_GRADIENT_FIELD_H
#define ZEMBOR_GRADIENT_FIELD_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binomial_smoothing.h"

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

// The colour gradient of one call's planes, row by row. The planes are
// smoothed a row at a time as the gradient needs them, so that nothing but
// a few rows of each stays in the cache.
class ColourGradient {
 public:
  // Smooths the first `planeCount` planes (binomial, `radius` passes).
  // Throws std::bad_alloc.
  ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                 int32_t radius);
  // Row y; borders repeated. Cheapest for y in order.
  void Row(int32_t y, GradientRow& row);

 private:
  static constexpr int32_t kSlots = 4;  // smoothed rows held per plane
  // Smoothed row y of every plane in its slot, if not there yet.
  void Smooth(int32_t y);

  int32_t width_, height_, planeCount_;
  size_t stride_;  // width_ + 2: a repeated pixel at each end of a row
  std::vector<RowSmoother> smoothers_;
  // Column sums are made sixteen at a time, from the repeated pixel before
  // a row to a little past the one after it.
  static constexpr size_t kRowPadding = 16;
  size_t ColumnStride() const { return (size_t(width_) + 2 + 15) / 16 * 16; }

  std::vector<uint8_t> rows_;  // planeCount_ * kSlots smoothed rows, then kRowPadding bytes
  // Per smoothed row its 1-2-1 sums along the row, made once and read by
  // the three gradient rows around it; HStride() entries from column 0.
  size_t HStride() const { return (size_t(width_) + 15) / 16 * 16; }
  std::vector<int16_t> rowSums_;  // planeCount_ * kSlots rows, as rows_
  int16_t* RowSumsAt(int32_t plane, int32_t slot) {
    return rowSums_.data() + (size_t(plane) * kSlots + size_t(slot)) * HStride();
  }
  std::vector<int16_t> columns_;  // per plane the column sums of the row being made
  // Per plane, for the row being made: its column sums and the row sums
  // above, at and below.
  std::vector<const int16_t*> planeSums_;
  int32_t held_[kSlots] = {-1, -1, -1, -1};  // row held in each slot
  std::vector<const uint8_t*> ups_, mids_, downs_;  // per plane: pixel 0 of rows y - 1 ... y + 1
};

}  // namespace zembor

#endif
