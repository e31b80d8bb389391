#include "smoothing_kernels.h"

#include <algorithm>
#include <vector>

#include "smoothing.h"
#include "sse2_lanes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BOUNDARY_AVX_ROWS 1
#endif

namespace boundary {

#ifdef __SSE2__
namespace {

// kLanes floats of out from x on: kLanes / 4 independent sums, so that the
// additions of neighbouring vectors overlap.
template <int32_t kLanes>
void WeightedBlock(const float* const* rows, const float* k, int32_t taps, float* out, int32_t x) {
  constexpr int32_t kVectors = kLanes / 4;
  __m128 sum[kVectors];
  for (int32_t v = 0; v < kVectors; ++v) sum[v] = _mm_setzero_ps();
  for (int32_t t = 0; t < taps; ++t) {
    const __m128 kt = _mm_set1_ps(k[t]);
    const float* row = rows[t] + x;
    for (int32_t v = 0; v < kVectors; ++v) sum[v] = _mm_add_ps(sum[v], _mm_mul_ps(kt, _mm_loadu_ps(row + 4 * v)));
  }
  for (int32_t v = 0; v < kVectors; ++v) _mm_storeu_ps(out + x + 4 * v, sum[v]);
}

// out[x ... width - 1] with SSE2, then pixel by pixel.
void WeightedSumsFrom(int32_t x, const float* const* rows, const float* k, int32_t taps, float* out, int32_t width) {
  for (; x + 16 <= width; x += 16) WeightedBlock<16>(rows, k, taps, out, x);
  for (; x + 4 <= width; x += 4) WeightedBlock<4>(rows, k, taps, out, x);
  for (; x < width; ++x) {
    float sum = 0;
    for (int32_t t = 0; t < taps; ++t) sum += k[t] * rows[t][x];
    out[x] = sum;
  }
}

#ifdef BOUNDARY_AVX_ROWS
// The same with eight lanes a vector, 32 floats a block, on processors with
// AVX (the same operations lane by lane: no fused multiply-add); returns
// where the blocks end.
__attribute__((target("avx"))) int32_t WeightedBlocksAvx(const float* const* rows, const float* k, int32_t taps,
                                                         float* out, int32_t width) {
  constexpr int32_t kVectors = 4;
  int32_t x = 0;
  for (; x + 8 * kVectors <= width; x += 8 * kVectors) {
    __m256 sum[kVectors];
    for (int32_t v = 0; v < kVectors; ++v) sum[v] = _mm256_setzero_ps();
    for (int32_t t = 0; t < taps; ++t) {
      const __m256 kt = _mm256_set1_ps(k[t]);
      const float* row = rows[t] + x;
      for (int32_t v = 0; v < kVectors; ++v)
        sum[v] = _mm256_add_ps(sum[v], _mm256_mul_ps(kt, _mm256_loadu_ps(row + 8 * v)));
    }
    for (int32_t v = 0; v < kVectors; ++v) _mm256_storeu_ps(out + x + 8 * v, sum[v]);
  }
  return x;
}

bool HasAvx() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

}  // namespace

void WeightedRowSum(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width) {
#ifdef BOUNDARY_AVX_ROWS
  // The smoothing's row sums are most of the detector's arithmetic: twice
  // the lanes halve the wider kernels' time.
  if (HasAvx()) return WeightedSumsFrom(WeightedBlocksAvx(rows, k, taps, out, width), rows, k, taps, out, width);
#endif
  WeightedSumsFrom(0, rows, k, taps, out, width);
}

void WeightedRowSumSse2(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width) {
  WeightedSumsFrom(0, rows, k, taps, out, width);
}

SmoothedRows::SmoothedRows(const FloatPlane& in, double sigma)
    : SmoothedRows(in.values.data(), nullptr, in.width, in.height, sigma) {}

SmoothedRows::SmoothedRows(const uint8_t* bytes, int32_t width, int32_t height, double sigma)
    : SmoothedRows(nullptr, bytes, width, height, sigma) {}

SmoothedRows::SmoothedRows(const float* floats, const uint8_t* bytes, int32_t width, int32_t height, double sigma)
    : floats_(floats), bytes_(bytes), width_(width), height_(height), k_(GaussianKernel(sigma)),
      taps_(int32_t(k_.size())), radius_(taps_ / 2), padded_(size_t(std::max(width, 0) + 2 * radius_)),
      ring_(size_t(taps_) * size_t(std::max(width, 0))), rows_(static_cast<size_t>(taps_)) {}

void SmoothedRows::Next(float* out) {
  const int32_t w = width_, h = height_, r = radius_, y = y_++;
  // Row y is filtered along x once rows up to y + r are in the ring; row j
  // takes the place of row j - taps, which no later output row reads.
  for (; filtered_ <= std::min(y + r, h - 1); ++filtered_) {
    const size_t first = size_t(filtered_) * size_t(w);
    if (floats_ != nullptr)
      std::copy(floats_ + first, floats_ + first + size_t(w), padded_.begin() + r);
    else
      std::copy(bytes_ + first, bytes_ + first + size_t(w), padded_.begin() + r);
    std::fill(padded_.begin(), padded_.begin() + r, padded_[size_t(r)]);
    std::fill(padded_.begin() + r + w, padded_.end(), padded_[size_t(r + w - 1)]);
    for (int32_t t = 0; t < taps_; ++t) rows_[size_t(t)] = padded_.data() + t;
    WeightedRowSum(rows_.data(), k_.data(), taps_, RingRow(filtered_), w);
  }
  for (int32_t t = 0; t < taps_; ++t) rows_[size_t(t)] = RingRow(std::clamp(y + t - r, 0, h - 1));
  WeightedRowSum(rows_.data(), k_.data(), taps_, out, w);
}

namespace {

FloatPlane SmoothedPlane(SmoothedRows rows, int32_t width, int32_t height) {
  FloatPlane out(width, height);
  for (int32_t y = 0; y < height; ++y) rows.Next(out.Row(y));
  return out;
}

}  // namespace

FloatPlane GaussianSmoothVector(const FloatPlane& in, double sigma) {
  if (in.width <= 0 || in.height <= 0) return FloatPlane(in.width, in.height);
  return SmoothedPlane(SmoothedRows(in, sigma), in.width, in.height);
}

FloatPlane GaussianSmoothVector(const uint8_t* bytes, int32_t width, int32_t height, double sigma) {
  if (width <= 0 || height <= 0) return FloatPlane(width, height);
  return SmoothedPlane(SmoothedRows(bytes, width, height, sigma), width, height);
}
#endif

}  // namespace boundary
