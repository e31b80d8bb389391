#include "noise.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

namespace boundary {
namespace {

constexpr double kResidualNorm = 6.0, kMedianOfAbsNormal = 0.6745;
constexpr int32_t kRowStep = 3, kColumnStep = 2, kLargestResidual = 16 * 255;

double PlaneNoise(const uint8_t* p, int32_t width, int32_t height) {
  std::vector<uint32_t> histogram(kLargestResidual + 1, 0);
  uint64_t samples = 0;
  const ptrdiff_t w = width;
  for (int32_t y = 1; y + 1 < height; y += kRowStep)
    for (int32_t x = 1; x + 1 < width; x += kColumnStep) {
      const uint8_t* q = p + y * w + x;
      const int32_t sides = q[-1] + q[1] + q[-w] + q[w], corners = q[-w - 1] + q[-w + 1] + q[w - 1] + q[w + 1];
      ++histogram[size_t(std::abs(4 * q[0] - 2 * sides + corners))];
      ++samples;
    }
  if (samples == 0) return 0;
  uint64_t below = 0;
  int32_t median = 0;
  while (median < kLargestResidual && 2 * (below + histogram[size_t(median)]) <= samples) below += histogram[size_t(median++)];
  return median / kMedianOfAbsNormal / kResidualNorm;
}

}  // namespace

double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height) {
  double noise = 0;
  for (int32_t c = 0; c < planeCount; ++c) noise = std::max(noise, PlaneNoise(planes[c], width, height));
  return noise;
}

}  // namespace boundary
