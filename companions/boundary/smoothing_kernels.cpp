#include "smoothing_kernels.h"

#include <algorithm>
#include <vector>

#include "smoothing.h"
#include "sse2_lanes.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define BOUNDARY_AVX_ROWS 1
#ifdef __x86_64__
#define BOUNDARY_FOUR_ROWS_AVX 1
#endif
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

// kVectors * 4 floats from x on of four output rows at once: out[o] is the
// sum over t of k[t] rows[o + t], t from 0 on as in WeightedBlock, so that
// each of the taps + 3 rows is loaded once for all four outputs (the
// vertical sums of the wider kernels are otherwise bound by reading rows
// that no longer fit the first-level cache).
template <int32_t kVectors>
void WeightedBlock4(const float* const* rows, const float* k, int32_t taps, float* const* out, int32_t x) {
  __m128 sum[kRowsAtOnce][kVectors];
  for (auto& o : sum)
    for (__m128& v : o) v = _mm_setzero_ps();
  for (int32_t j = 0; j < taps + kRowsAtOnce - 1; ++j) {
    __m128 row[kVectors];
    for (int32_t v = 0; v < kVectors; ++v) row[v] = _mm_loadu_ps(rows[j] + x + 4 * v);
    for (int32_t o = 0; o < kRowsAtOnce; ++o) {
      const int32_t t = j - o;
      if (t < 0 || t >= taps) continue;
      const __m128 kt = _mm_set1_ps(k[t]);
      for (int32_t v = 0; v < kVectors; ++v) sum[o][v] = _mm_add_ps(sum[o][v], _mm_mul_ps(kt, row[v]));
    }
  }
  for (int32_t o = 0; o < kRowsAtOnce; ++o)
    for (int32_t v = 0; v < kVectors; ++v) _mm_storeu_ps(out[o] + x + 4 * v, sum[o][v]);
}

void WeightedSums4From(int32_t x, const float* const* rows, const float* k, int32_t taps, float* const* out,
                       int32_t width) {
  for (; x + 8 <= width; x += 8) WeightedBlock4<2>(rows, k, taps, out, x);
  for (; x + 4 <= width; x += 4) WeightedBlock4<1>(rows, k, taps, out, x);
  for (; x < width; ++x)
    for (int32_t o = 0; o < kRowsAtOnce; ++o) {
      float sum = 0;
      for (int32_t t = 0; t < taps; ++t) sum += k[t] * rows[o + t][x];
      out[o][x] = sum;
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

#ifdef BOUNDARY_FOUR_ROWS_AVX
// WeightedBlock4 with eight lanes a vector, 16 floats of each row a block;
// returns where the blocks end.
__attribute__((target("avx"))) int32_t WeightedBlocks4Avx(const float* const* rows, const float* k, int32_t taps,
                                                          float* const* out, int32_t width) {
  constexpr int32_t kVectors = 2;
  int32_t x = 0;
  for (; x + 8 * kVectors <= width; x += 8 * kVectors) {
    __m256 sum[kRowsAtOnce][kVectors];
    for (auto& o : sum)
      for (__m256& v : o) v = _mm256_setzero_ps();
    for (int32_t j = 0; j < taps + kRowsAtOnce - 1; ++j) {
      __m256 row[kVectors];
      for (int32_t v = 0; v < kVectors; ++v) row[v] = _mm256_loadu_ps(rows[j] + x + 8 * v);
      for (int32_t o = 0; o < kRowsAtOnce; ++o) {
        const int32_t t = j - o;
        if (t < 0 || t >= taps) continue;
        const __m256 kt = _mm256_set1_ps(k[t]);
        for (int32_t v = 0; v < kVectors; ++v) sum[o][v] = _mm256_add_ps(sum[o][v], _mm256_mul_ps(kt, row[v]));
      }
    }
    for (int32_t o = 0; o < kRowsAtOnce; ++o)
      for (int32_t v = 0; v < kVectors; ++v) _mm256_storeu_ps(out[o] + x + 8 * v, sum[o][v]);
  }
  return x;
}
#endif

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

void WeightedRowSums4(const float* const* rows, const float* k, int32_t taps, float* const* out, int32_t width) {
#ifdef BOUNDARY_FOUR_ROWS_AVX
  if (HasAvx()) return WeightedSums4From(WeightedBlocks4Avx(rows, k, taps, out, width), rows, k, taps, out, width);
#endif
#ifdef __x86_64__
  WeightedSums4From(0, rows, k, taps, out, width);
#else
  // With eight vector registers (32-bit x86) the four rows' sums spill out
  // of them: measured slower there than a row at a time.
  for (int32_t o = 0; o < kRowsAtOnce; ++o) WeightedRowSum(rows + o, k, taps, out[o], width);
#endif
}

void WeightedRowSums4Sse2(const float* const* rows, const float* k, int32_t taps, float* const* out, int32_t width) {
  WeightedSums4From(0, rows, k, taps, out, width);
}

SmoothedRows::SmoothedRows(const FloatPlane& in, double sigma)
    : SmoothedRows(in.values.data(), nullptr, in.width, in.height, sigma) {}

SmoothedRows::SmoothedRows(const uint8_t* bytes, int32_t width, int32_t height, double sigma)
    : SmoothedRows(nullptr, bytes, width, height, sigma) {}

SmoothedRows::SmoothedRows(const float* floats, const uint8_t* bytes, int32_t width, int32_t height, double sigma)
    : floats_(floats), bytes_(bytes), width_(width), height_(height), k_(GaussianKernel(sigma)),
      taps_(int32_t(k_.size())), radius_(taps_ / 2), ringRows_(taps_ + kRowsAtOnce - 1),
      padded_(size_t(std::max(width, 0) + 2 * radius_)), ring_(size_t(ringRows_) * size_t(std::max(width, 0))),
      batch_(size_t(kRowsAtOnce) * size_t(std::max(width, 0))), rows_(size_t(ringRows_)) {}

void SmoothedRows::Filter(int32_t last) {
  const int32_t w = width_, r = radius_;
  // Row j takes the place of row j - ringRows_, which no later batch reads.
  for (; filtered_ <= std::min(last, height_ - 1); ++filtered_) {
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
}

void SmoothedRows::Batch(float* const* out) {
  const int32_t y = y_, r = radius_;
  y_ += kRowsAtOnce;
  // Rows y ... y + 3 (those past the last row are made and dropped) once
  // rows up to y + 3 + r are filtered along x.
  Filter(y + kRowsAtOnce - 1 + r);
  for (int32_t j = 0; j < ringRows_; ++j) rows_[size_t(j)] = RingRow(std::clamp(y + j - r, 0, height_ - 1));
  WeightedRowSums4(rows_.data(), k_.data(), taps_, out, width_);
}

void SmoothedRows::Next(float* out) {
  if (served_ == kRowsAtOnce) {
    float* rows[kRowsAtOnce];
    for (int32_t o = 0; o < kRowsAtOnce; ++o) rows[o] = batch_.data() + size_t(o) * size_t(width_);
    Batch(rows);
    served_ = 0;
  }
  const float* row = batch_.data() + size_t(served_++) * size_t(width_);
  std::copy(row, row + width_, out);
}

namespace {

FloatPlane SmoothedPlane(SmoothedRows rows, int32_t width, int32_t height) {
  FloatPlane out(width, height, kUnset);
  // Whole batches straight into the plane's rows, the last one's rest by row.
  int32_t y = 0;
  for (; y + kRowsAtOnce <= height; y += kRowsAtOnce) {
    float* batch[kRowsAtOnce];
    for (int32_t o = 0; o < kRowsAtOnce; ++o) batch[o] = out.Row(y + o);
    rows.Batch(batch);
  }
  for (; y < height; ++y) rows.Next(out.Row(y));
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
