// The vector kernel of GaussianSmooth (smoothing.h), equal to the scalar
// pass bit for bit: the same taps added in the same order, one pixel a
// lane (SSE2, and AVX for the row sums where the processor has it). It
// streams: each row is filtered along x into a ring of rows, and each four
// output rows are the weighted sums of the ring's rows, so that no
// intermediate plane is made.
#ifndef BOUNDARY_SMOOTHING_KERNELS_H
#define BOUNDARY_SMOOTHING_KERNELS_H

#include <cstdint>
#include <vector>

#include "plane.h"

#ifdef __SSE2__
namespace boundary {

// out[x] = sum over t = 0 ... taps - 1 of k[t] rows[t][x], added from t = 0
// on, for 0 <= x < width: with AVX where the processor has it (eight lanes),
// else, and for the rest of a row, with SSE2 (WeightedRowSumSse2). Both
// give the same bits.
void WeightedRowSum(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width);
void WeightedRowSumSse2(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width);

// Four output rows at once: out[o][x] = sum over t of k[t] rows[o + t][x]
// (taps + 3 rows), each as WeightedRowSum adds it; on 32-bit x86 a row at a
// time (WeightedRowSums4Sse2 is the four-row kernel everywhere).
constexpr int32_t kRowsAtOnce = 4;
void WeightedRowSums4(const float* const* rows, const float* k, int32_t taps, float* const* out, int32_t width);
void WeightedRowSums4Sse2(const float* const* rows, const float* k, int32_t taps, float* const* out, int32_t width);

// The rows of GaussianSmoothVector(in, sigma) from the top, for passes that
// read a few rows of a smoothed plane at a time: made kRowsAtOnce at a time
// (Batch), or handed out one at a time (Next); not both on one object.
class SmoothedRows {
 public:
  SmoothedRows(const FloatPlane& in, double sigma);
  // A plane of bytes, read as floats (`bytes` outlives the rows).
  SmoothedRows(const uint8_t* bytes, int32_t width, int32_t height, double sigma);
  // The next row into `out` (width floats).
  void Next(float* out);
  // The next kRowsAtOnce rows into out[0 ... 3] (width floats each; rows
  // past the last one are made too).
  void Batch(float* const* out);

 private:
  SmoothedRows(const float* floats, const uint8_t* bytes, int32_t width, int32_t height, double sigma);
  float* RingRow(int32_t y) { return ring_.data() + size_t(y % ringRows_) * size_t(width_); }
  // Rows up to `last` filtered along x into the ring.
  void Filter(int32_t last);

  const float* floats_;
  const uint8_t* bytes_;
  int32_t width_, height_;
  std::vector<float> k_;
  int32_t taps_, radius_, ringRows_, y_ = 0, filtered_ = 0, served_ = kRowsAtOnce;
  std::vector<float> padded_, ring_, batch_;
  std::vector<const float*> rows_;
};

FloatPlane GaussianSmoothVector(const FloatPlane& in, double sigma);
FloatPlane GaussianSmoothVector(const uint8_t* bytes, int32_t width, int32_t height, double sigma);

}  // namespace boundary
#endif

#endif
