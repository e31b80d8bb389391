// Binomial smoothing of one plane: `radius` passes of the 1-2-1 kernel along
// each axis (a sampled Gaussian of variance radius / 2), borders repeated.
#ifndef ZEMBOR_BINOMIAL_SMOOTHING_H
#define ZEMBOR_BINOMIAL_SMOOTHING_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembor {

constexpr int32_t kMaxSmoothingRadius = 4;

// Smooths one plane (width * height bytes, radius 0 ... kMaxSmoothingRadius)
// a row at a time, so that the smoothed plane never has to be held whole.
// The passes down the columns run as a pipeline over a few rows of each
// intermediate pass; rows come cheapest in order (each needs one new row of
// every pass), any order works.
class RowSmoother {
 public:
  // Throws std::bad_alloc.
  RowSmoother(const uint8_t* in, int32_t width, int32_t height, int32_t radius);
  // Writes row y of the smoothed plane (width bytes) to `out`.
  void SmoothRow(int32_t y, uint8_t* out);

 private:
  static constexpr int32_t kSlots = 4;
  const uint8_t* Row(int32_t stage, int32_t y);
  void SmoothAlongRow(const uint8_t* in, uint8_t* out);

  const uint8_t* in_;
  int32_t width_, height_, radius_;
  std::vector<uint8_t> padded_, spare_;  // the row and its repeated border
  std::vector<uint8_t> rows_;            // radius_ passes * kSlots rows
  int32_t held_[kMaxSmoothingRadius][kSlots];  // row held in each slot, -1 none
};

}  // namespace zembor

#endif
