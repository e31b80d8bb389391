#include "noise_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zembor {
namespace {

// The residual 4 I - 2 (side neighbours) + (corner neighbours): a difference
// of two Laplacians that is zero on any linear ramp and whose kernel has
// norm 6, so that pure noise of sigma s gives residuals of sigma 6 s.
constexpr double kResidualNorm = 6.0;
constexpr int32_t kLargestResidual = 16 * 255;
// Every few rows and columns: the median needs few samples.
constexpr int32_t kRowStep = 3, kColumnStep = 2;

double PlaneNoise(const uint8_t* plane, int32_t width, int32_t height, std::vector<uint32_t>& histogram) {
  std::fill(histogram.begin(), histogram.end(), 0u);
  uint64_t samples = 0;
  const ptrdiff_t w = width;
  for (int32_t y = 1; y + 1 < height; y += kRowStep) {
    const uint8_t* row = plane + size_t(y) * size_t(width);
    for (int32_t x = 1; x + 1 < width; x += kColumnStep) {
      const uint8_t* p = row + x;
      const int32_t sides = p[-1] + p[1] + p[-w] + p[w];
      const int32_t corners = p[-w - 1] + p[-w + 1] + p[w - 1] + p[w + 1];
      const int32_t residual = 4 * p[0] - 2 * sides + corners;
      ++histogram[size_t(std::abs(residual))];
      ++samples;
    }
  }
  if (samples == 0) return 0;
  uint64_t below = 0;
  size_t median = 0;
  while (median < histogram.size() && 2 * (below + histogram[median]) <= samples) below += histogram[median++];
  // The median of |N(0, s)| is 0.6745 s.
  return double(median) / 0.6745 / kResidualNorm;
}

}  // namespace

double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height) {
  std::vector<uint32_t> histogram(size_t(kLargestResidual) + 1);
  double noise = 0;
  for (int32_t c = 0; c < planeCount; ++c) noise = std::max(noise, PlaneNoise(planes[c], width, height, histogram));
  return noise;
}

}  // namespace zembor
