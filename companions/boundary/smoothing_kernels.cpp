#include "smoothing_kernels.h"

#include <algorithm>
#include <vector>

#include "smoothing.h"
#include "sse2_lanes.h"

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

}  // namespace

void WeightedRowSum(const float* const* rows, const float* k, int32_t taps, float* out, int32_t width) {
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) WeightedBlock<16>(rows, k, taps, out, x);
  for (; x + 4 <= width; x += 4) WeightedBlock<4>(rows, k, taps, out, x);
  for (; x < width; ++x) {
    float sum = 0;
    for (int32_t t = 0; t < taps; ++t) sum += k[t] * rows[t][x];
    out[x] = sum;
  }
}

FloatPlane GaussianSmoothSse2(const FloatPlane& in, double sigma) {
  const std::vector<float> k = GaussianKernel(sigma);
  const int32_t taps = int32_t(k.size()), r = taps / 2, w = in.width, h = in.height;
  FloatPlane out(w, h);
  if (w <= 0 || h <= 0) return out;
  std::vector<float> padded(size_t(w + 2 * r)), ring(size_t(taps) * size_t(w));
  std::vector<const float*> rows(static_cast<size_t>(taps));
  auto ringRow = [&](int32_t y) { return ring.data() + size_t(y % taps) * size_t(w); };
  // Row y is filtered along x once rows up to y + r are in the ring; row j
  // takes the place of row j - taps, which no later output row reads.
  int32_t filtered = 0;
  for (int32_t y = 0; y < h; ++y) {
    for (; filtered <= std::min(y + r, h - 1); ++filtered) {
      const float* src = in.Row(filtered);
      std::fill(padded.begin(), padded.begin() + r, src[0]);
      std::copy(src, src + w, padded.begin() + r);
      std::fill(padded.begin() + r + w, padded.end(), src[w - 1]);
      for (int32_t t = 0; t < taps; ++t) rows[size_t(t)] = padded.data() + t;
      WeightedRowSum(rows.data(), k.data(), taps, ringRow(filtered), w);
    }
    for (int32_t t = 0; t < taps; ++t) rows[size_t(t)] = ringRow(std::clamp(y + t - r, 0, h - 1));
    WeightedRowSum(rows.data(), k.data(), taps, out.Row(y), w);
  }
  return out;
}
#endif

}  // namespace boundary
