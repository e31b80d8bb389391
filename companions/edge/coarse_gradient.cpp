#include "coarse_gradient.h"

#include <algorithm>

#include "adaptive_thresholds.h"
#include "gradient_field.h"

namespace zembor {
namespace {

constexpr int32_t kF = CoarseGradient::kFactor;

// The coarse pixel whose centre lies at or before full-size position p
// (centres at kF * u + (kF - 1) / 2), -1 before the first.
int32_t CoarseBefore(int32_t p) {
  const int32_t twice = 2 * p + 1 - kF;
  return twice >= 0 ? twice / (2 * kF) : -1;
}

// One plane's 4 x 4 block means; blocks past the border repeat its last
// row or column.
void BlockMeans(const uint8_t* plane, int32_t width, int32_t height, const CoarseGradient& coarse,
                std::vector<uint16_t>& sums, uint8_t* out) {
  for (int32_t v = 0; v < coarse.height; ++v) {
    std::fill(sums.begin(), sums.end(), uint16_t(0));
    for (int32_t j = 0; j < kF; ++j) {
      const uint8_t* row = plane + size_t(std::min(kF * v + j, height - 1)) * size_t(width);
      for (int32_t x = 0; x < width; ++x) sums[size_t(x)] = uint16_t(sums[size_t(x)] + row[x]);
      for (int32_t x = width; x < kF * coarse.width; ++x) sums[size_t(x)] = uint16_t(sums[size_t(x)] + row[width - 1]);
    }
    uint8_t* means = out + size_t(v) * size_t(coarse.width);
    for (int32_t u = 0; u < coarse.width; ++u) {
      const uint16_t* s = sums.data() + size_t(kF * u);
      means[u] = uint8_t((s[0] + s[1] + s[2] + s[3] + kF * kF / 2) / (kF * kF));
    }
  }
}

}  // namespace

CoarseGradient MeasureCoarseGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                                     int32_t height, int32_t radius) {
  static_assert(kF == 4, "BlockMeans adds four columns");
  CoarseGradient coarse;
  coarse.width = (width + kF - 1) / kF;
  coarse.height = (height + kF - 1) / kF;
  const size_t area = size_t(coarse.width) * size_t(coarse.height);
  std::vector<uint8_t> means(size_t(planeCount) * area);
  std::vector<uint8_t*> meanPlanes;
  std::vector<uint16_t> sums(size_t(kF) * size_t(coarse.width));
  for (int32_t c = 0; c < planeCount; ++c) {
    meanPlanes.push_back(means.data() + size_t(c) * area);
    BlockMeans(planes[c], width, height, coarse, sums, meanPlanes.back());
  }
  coarse.codes.resize(area);
  ColourGradient gradient(meanPlanes.data(), planeCount, coarse.width, coarse.height, radius);
  GradientRow row;
  for (int32_t v = 0; v < coarse.height; ++v) {
    gradient.Row(v, row);
    uint16_t* out = coarse.codes.data() + size_t(v) * size_t(coarse.width);
    for (int32_t u = 0; u < coarse.width; ++u) out[u] = MagnitudeCode(row.magnitude2[size_t(u)]);
  }
  coarse.columnOf.resize(size_t(width));
  for (int32_t x = 0; x < width; ++x) coarse.columnOf[size_t(x)] = std::clamp(CoarseBefore(x), 0, coarse.width - 1);
  return coarse;
}

void CoarseRow(const CoarseGradient& coarse, int32_t y, int32_t width, uint16_t cap,
               std::vector<uint16_t>& scratch, uint16_t* out) {
  const int32_t v0 = std::clamp(CoarseBefore(y), 0, coarse.height - 1);
  const int32_t v1 = std::min(v0 + 1, coarse.height - 1);
  const uint16_t* r0 = coarse.codes.data() + size_t(v0) * size_t(coarse.width);
  const uint16_t* r1 = coarse.codes.data() + size_t(v1) * size_t(coarse.width);
  // Per coarse column the larger of the two rows and the next column.
  scratch.resize(size_t(coarse.width));
  for (int32_t u = 0; u < coarse.width; ++u) {
    const int32_t next = std::min(u + 1, coarse.width - 1);
    const uint32_t m = std::max({r0[u], r1[u], r0[next], r1[next]});
    scratch[size_t(u)] = uint16_t(std::min<uint32_t>(cap, CoarseGradient::kGain * m));
  }
  // Runs rather than a lookup per pixel: coarse column u is the one at or
  // left of full-size columns kF * u + kF / 2 ... kF * u + kF / 2 + kF - 1
  // (as columnOf holds it), the first column also before them and the
  // last one to the end of the row.
  static_assert(kF % 2 == 0, "coarse columns start at kF * u + kF / 2");
  int32_t x = 0;
  for (int32_t u = 0; u < coarse.width && x < width; ++u) {
    const int32_t end = u + 1 == coarse.width ? width : std::min(width, kF * (u + 1) + kF / 2);
    const uint16_t value = scratch[size_t(u)];
    for (; x < end; ++x) out[x] = value;
  }
}

}  // namespace zembor
