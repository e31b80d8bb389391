#include "noise_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "sse2_lanes.h"

namespace zembor {
namespace {

// The residual 4 I - 2 (side neighbours) + (corner neighbours): a difference
// of two Laplacians that is zero on any linear ramp and whose kernel has
// norm 6, so that pure noise of sigma s gives residuals of sigma 6 s.
constexpr double kResidualNorm = 6.0;
constexpr int32_t kLargestResidual = 16 * 255;
// Every few rows and columns: the median needs few samples.
constexpr int32_t kRowStep = 3, kColumnStep = 2;

constexpr int32_t kBins = kLargestResidual + 1;
// Neighbouring samples often share a residual: four histograms, one per
// lane of four, so that an increment rarely waits for the one before.
constexpr int32_t kHistograms = 4;

inline int32_t Residual(const uint8_t* p, ptrdiff_t w) {
  const int32_t sides = p[-1] + p[1] + p[-w] + p[w];
  const int32_t corners = p[-w - 1] + p[-w + 1] + p[w - 1] + p[w + 1];
  return std::abs(4 * p[0] - 2 * sides + corners);
}

// The residuals of pixels p[0], p[2], ... p[14], in 16-bit lanes (they
// reach 16 * 255 at most): the even bytes of each load are the samples.
inline __m128i EightResiduals(const uint8_t* p, ptrdiff_t w) {
  const __m128i even = _mm_set1_epi16(0xFF);
  auto at = [&](ptrdiff_t d) { return _mm_and_si128(LoadLanes(p + d), even); };
  const __m128i sides = _mm_add_epi16(_mm_add_epi16(at(-1), at(1)), _mm_add_epi16(at(-w), at(w)));
  const __m128i corners = _mm_add_epi16(_mm_add_epi16(at(-w - 1), at(-w + 1)), _mm_add_epi16(at(w - 1), at(w + 1)));
  const __m128i residual = _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(at(0), 2), _mm_slli_epi16(sides, 1)), corners);
  return AbsLanes(residual);
}

double PlaneNoise(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint32_t>& histograms) {
  std::fill(histograms.begin(), histograms.end(), 0u);
  uint32_t* const h = histograms.data();
  uint64_t samples = 0;
  const ptrdiff_t w = width;
  alignas(16) uint16_t eight[8];
  static_assert(kColumnStep == 2, "the samples are the even bytes of a load");
  for (int32_t y = 1; y + 1 < height; y += kRowStep) {
    const uint8_t* row = plane + size_t(y) * size_t(width);
    int32_t x = 1;
    // A load at p + 1 reads up to p[16], the row's last byte at most.
    for (; x + 17 <= width; x += 16) {
      _mm_store_si128(reinterpret_cast<__m128i*>(eight), EightResiduals(row + x, w));
      for (int j = 0; j < 8; ++j) ++h[size_t(j % kHistograms) * kBins + eight[j]];
      samples += 8;
    }
    for (; x + 1 < width; x += kColumnStep) {
      ++h[Residual(row + x, w)];
      ++samples;
    }
  }
  if (samples == 0) return 0;
  for (int32_t k = 1; k < kHistograms; ++k)
    for (int32_t b = 0; b < kBins; ++b) h[b] += h[size_t(k) * kBins + size_t(b)];
  uint64_t below = 0;
  int32_t median = 0;
  while (median < kBins && 2 * (below + h[median]) <= samples) below += h[median++];
  // The median of |N(0, s)| is 0.6745 s.
  return double(median) / 0.6745 / kResidualNorm;
}

}  // namespace

double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height) {
  std::vector<uint32_t> histograms(size_t(kHistograms) * kBins);
  double noise = 0;
  for (int32_t c = 0; c < planeCount; ++c) noise = std::max(noise, PlaneNoise(planes[c], width, height, histograms));
  return noise;
}

}  // namespace zembor
