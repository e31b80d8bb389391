#include "local_levels.h"

#include <algorithm>
#include <array>
#include <cstddef>

#include "adaptive_thresholds.h"

namespace zembor {
namespace {

constexpr int32_t kB = LocalLevels::kBlock;
// Where a pixel lies between the block centres: the block before it and the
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

// The value of rank `rank` (0 the smallest) of values[0 ... count - 1], as
// std::nth_element finds it, by counting twice: a histogram of the codes'
// upper bits finds the bin that holds the rank, and one of the lower bits
// of that bin's values finds the value. Each histogram is counted four ways
// (by the value's index modulo 4) and added up: most of a block's values
// share a few bins, and one histogram's increments would wait on each other.
class MedianFinder {
 public:
  uint16_t Find(const uint16_t* values, size_t count, size_t rank) {
    size_t below = 0;
    upper_.fill(0);
    for (size_t i = 0; i < count; ++i) ++upper_[(i % kWays) * kUpperBins + size_t(values[i] >> kShift)];
    const size_t bin = BinHolding(upper_, rank, below);
    // Without a branch: whether a value lies in that bin is as good as random.
    lower_.fill(0);
    for (size_t i = 0; i < count; ++i)
      lower_[(i % kWays) * kLowerBins + size_t(values[i] & kLowerMask)] += uint16_t(size_t(values[i] >> kShift) == bin);
    const size_t low = BinHolding(lower_, rank, below);
    return uint16_t((bin << kShift) | low);
  }

 private:
  static constexpr int kShift = 6;
  static constexpr uint16_t kLowerMask = (1u << kShift) - 1;
  static constexpr size_t kWays = 4, kUpperBins = (size_t(kLargestCode) >> kShift) + 1, kLowerBins = size_t(1) << kShift;

  // The bin of a histogram counted kWays ways that holds `rank`; `below`
  // gains the count of the bins before it.
  template <size_t kCounters>
  static size_t BinHolding(const std::array<uint16_t, kCounters>& ways, size_t rank, size_t& below) {
    constexpr size_t kBins = kCounters / kWays;
    for (size_t bin = 0;; ++bin) {
      size_t n = 0;
      for (size_t way = 0; way < kWays; ++way) n += ways[way * kBins + bin];
      if (below + n > rank) return bin;
      below += n;
    }
  }

  std::array<uint16_t, kWays * kUpperBins> upper_{};
  std::array<uint16_t, kWays * kLowerBins> lower_{};
};

}  // namespace

LocalLevels MeasureLocalLevels(const uint16_t* codes, int32_t width, int32_t height) {
  LocalLevels levels;
  levels.blocksWide = (width + kB - 1) / kB;
  levels.blocksHigh = (height + kB - 1) / kB;
  levels.medians.resize(size_t(levels.blocksWide) * size_t(levels.blocksHigh));
  levels.width = width;
  std::array<uint16_t, size_t(kB) * kB> block;
  MedianFinder finder;
  for (int32_t by = 0; by < levels.blocksHigh; ++by) {
    const int32_t y0 = by * kB, y1 = std::min(height, y0 + kB);
    for (int32_t bx = 0; bx < levels.blocksWide; ++bx) {
      const int32_t x0 = bx * kB, x1 = std::min(width, x0 + kB);
      size_t n = 0;
      for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* row = codes + size_t(y) * size_t(width);
        for (int32_t x = x0; x < x1; ++x) block[n++] = row[x];
      }
      const uint16_t median = finder.Find(block.data(), n, n / 2);
      levels.medians[size_t(by) * size_t(levels.blocksWide) + size_t(bx)] = float(median) / float(kCodeScale);
    }
  }
  return levels;
}

void ScaleRow(const LocalLevels& levels, int32_t y, float least, float gain, float unit,
              std::vector<float>& rowLevels, float* scales) {
  const int32_t bw = levels.blocksWide;
  const Between v = Locate(y, levels.blocksHigh);
  const float* above = levels.medians.data() + size_t(v.before) * size_t(bw);
  const float* below = levels.medians.data() + size_t(v.after) * size_t(bw);
  rowLevels.resize(size_t(bw));
  for (int32_t u = 0; u < bw; ++u) rowLevels[size_t(u)] = above[u] + v.share * (below[u] - above[u]);
  const float* r = rowLevels.data();
  const int32_t width = levels.width;
  auto scale = [&](float level) { return unit * std::max(least, gain * level); };
  // Column x lies (k + 0.5) / kB of the way from the centre of block u to
  // that of block u + 1, k = x - (kB u + kB / 2): the same shares in every
  // span, as Locate gives them. Before the first centre and after the last
  // the outermost level holds.
  constexpr int32_t kHalf = kB / 2;
  const int32_t firstSpan = std::min(width, kHalf);
  for (int32_t x = 0; x < firstSpan; ++x) scales[x] = scale(r[0]);
  int32_t x = firstSpan;
  for (int32_t u = 0; u + 1 < bw && x < width; ++u) {
    const float from = r[u], step = r[u + 1] - r[u];
    const int32_t end = std::min(width, x + kB);
    for (int32_t k = 0; x < end; ++x, ++k) scales[x] = scale(from + (float(k) + 0.5f) / float(kB) * step);
  }
  for (; x < width; ++x) scales[x] = scale(r[bw - 1]);
}

}  // namespace zembor
