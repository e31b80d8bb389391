/*
 * Turns each plane's histogram of residuals into a noise level and keeps the largest over the
 * planes. Both entry points share that arithmetic and differ only in the counting function they
 * pass down, so equal counts give equal estimates.
 */
#include "noise.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "kernels.h"
#include "noise_kernels.h"

namespace boundary {
namespace {

constexpr double kResidualNorm = 6.0, kMedianOfAbsNormal = 0.6745;

using Counter = void (*)(const uint8_t*, int32_t, int32_t, uint32_t*);

double PlaneNoise(const uint8_t* p, int32_t width, int32_t height, Counter count) {
  std::vector<uint32_t> histogram(kLargestResidual + 1, 0);
  count(p, width, height, histogram.data());
  uint64_t samples = 0;
  for (uint32_t n : histogram) samples += n;
  // A plane under three pixels wide or high has no interior sample and reads as noiseless.
  if (samples == 0) return 0;
  // Walks up to the first value whose running count passes half the samples, the upper median on
  // an even split: residuals 0, 0, 8, 8 give 8, hence 8 / 0.6745 / 6, about 1.98 grey levels.
  uint64_t below = 0;
  int32_t median = 0;
  while (median < kLargestResidual && 2 * (below + histogram[size_t(median)]) <= samples) below += histogram[size_t(median++)];
  return median / kMedianOfAbsNormal / kResidualNorm;
}

double Noise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height, Counter count) {
  double noise = 0;
  for (int32_t c = 0; c < planeCount; ++c) noise = std::max(noise, PlaneNoise(planes[c], width, height, count));
  return noise;
}

}  // namespace

void CountResiduals(const uint8_t* p, int32_t width, int32_t height, uint32_t* histogram) {
  const ptrdiff_t w = width;
  for (int32_t y = 1; y + 1 < height; y += kResidualRowStep)
    for (int32_t x = 1; x + 1 < width; x += kResidualColumnStep) ++histogram[size_t(Residual(p + y * w + x, w))];
}

double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height) {
#if BOUNDARY_VECTOR_KERNELS
  return Noise(planes, planeCount, width, height, CountResidualsSse2);
#else
  return Noise(planes, planeCount, width, height, CountResiduals);
#endif
}

double EstimateNoiseScalar(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height) {
  return Noise(planes, planeCount, width, height, CountResiduals);
}

}  // namespace boundary
