#include "local_levels.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "adaptive_thresholds.h"

namespace zembor {
namespace {

constexpr int32_t kB = LocalLevels::kBlock;

// Where pixel p lies between the block centres: the block before it and the
// share of the next one, clamped to the outermost centres.
struct Between {
  int32_t before, after;
  float share;
};

Between Locate(int32_t p, int32_t blocks) {
  const float at = std::clamp((float(p) + 0.5f) / float(kB) - 0.5f, 0.0f, float(blocks - 1));
  const auto before = int32_t(at);
  return {before, std::min(before + 1, blocks - 1), at - float(before)};
}

}  // namespace

LocalLevels MeasureLocalLevels(const uint16_t* codes, int32_t width, int32_t height) {
  LocalLevels levels;
  levels.blocksWide = (width + kB - 1) / kB;
  levels.blocksHigh = (height + kB - 1) / kB;
  levels.medians.resize(size_t(levels.blocksWide) * size_t(levels.blocksHigh));
  std::array<uint16_t, size_t(kB) * kB> block;
  for (int32_t by = 0; by < levels.blocksHigh; ++by) {
    const int32_t y0 = by * kB, y1 = std::min(height, y0 + kB);
    for (int32_t bx = 0; bx < levels.blocksWide; ++bx) {
      const int32_t x0 = bx * kB, x1 = std::min(width, x0 + kB);
      size_t n = 0;
      for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* row = codes + size_t(y) * size_t(width);
        for (int32_t x = x0; x < x1; ++x) block[n++] = row[x];
      }
      const auto middle = block.begin() + std::ptrdiff_t(n / 2);
      std::nth_element(block.begin(), middle, block.begin() + std::ptrdiff_t(n));
      levels.medians[size_t(by) * size_t(levels.blocksWide) + size_t(bx)] = float(*middle) / float(kCodeScale);
    }
  }
  return levels;
}

void ScaleRow(const LocalLevels& levels, int32_t y, int32_t width, float least, float gain, float unit,
              std::vector<float>& rowLevels, float* scales) {
  const int32_t bw = levels.blocksWide;
  const Between v = Locate(y, levels.blocksHigh);
  const float* above = levels.medians.data() + size_t(v.before) * size_t(bw);
  const float* below = levels.medians.data() + size_t(v.after) * size_t(bw);
  rowLevels.resize(size_t(bw));
  for (int32_t u = 0; u < bw; ++u) rowLevels[size_t(u)] = above[u] + v.share * (below[u] - above[u]);
  for (int32_t x = 0; x < width; ++x) {
    const Between h = Locate(x, bw);
    const float level = rowLevels[size_t(h.before)] + h.share * (rowLevels[size_t(h.after)] - rowLevels[size_t(h.before)]);
    scales[x] = unit * std::max(least, gain * level);
  }
}

}  // namespace zembor
