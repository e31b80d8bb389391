// The block levels and the row scales held against plain passes written
// from their description: the median (std::nth_element at half the count)
// of each 16 x 16 block, and per pixel the larger of the least scale and
// the gain times the level read bilinearly between block centres, clamped
// to the outermost ones. Random codes of many sizes, over the whole range
// of codes and over a narrow one, where most of a block shares a few bins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "adaptive_thresholds.h"
#include "local_levels.h"

namespace {

using zembor::LocalLevels;

constexpr int32_t kB = LocalLevels::kBlock;

float PlainMedian(const std::vector<uint16_t>& codes, int32_t width, int32_t height, int32_t bx, int32_t by) {
  std::vector<uint16_t> block;
  for (int32_t y = by * kB; y < std::min(height, by * kB + kB); ++y)
    for (int32_t x = bx * kB; x < std::min(width, bx * kB + kB); ++x) block.push_back(codes[size_t(y * width + x)]);
  std::nth_element(block.begin(), block.begin() + std::ptrdiff_t(block.size() / 2), block.end());
  return float(block[block.size() / 2]) / float(zembor::kCodeScale);
}

// The level at column or row p: the block before it and the share of the next.
void Between(int32_t p, int32_t blocks, int32_t& before, int32_t& after, float& share) {
  const float at = std::clamp((float(p) + 0.5f) / float(kB) - 0.5f, 0.0f, float(blocks - 1));
  before = int32_t(at), after = std::min(before + 1, blocks - 1), share = at - float(before);
}

TEST(LocalLevels, MatchThePlainMediansAndScales) {
  struct Case {
    int32_t width, height;
    int32_t largest;  // codes 0 ... largest
  };
  const Case cases[] = {{1, 1, 40},   {17, 5, zembor::kLargestCode}, {40, 33, 40},
                        {64, 64, 300}, {95, 47, zembor::kLargestCode}, {130, 18, 12}};
  std::mt19937 random(11);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    std::uniform_int_distribution<int32_t> code(0, c.largest);
    std::vector<uint16_t> codes(size_t(c.width) * size_t(c.height));
    for (uint16_t& v : codes) v = uint16_t(code(random));
    const LocalLevels levels = zembor::MeasureLocalLevels(codes.data(), c.width, c.height);
    const int32_t bw = (c.width + kB - 1) / kB, bh = (c.height + kB - 1) / kB;
    ASSERT_EQ(levels.blocksWide, bw) << "case " << k;
    ASSERT_EQ(levels.blocksHigh, bh) << "case " << k;
    for (int32_t by = 0; by < bh; ++by)
      for (int32_t bx = 0; bx < bw; ++bx)
        ASSERT_EQ(levels.medians[size_t(by * bw + bx)], PlainMedian(codes, c.width, c.height, bx, by))
            << "case " << k << " block " << bx << ", " << by;

    const float least = 2.5f, gain = 3.5f, unit = 2.0f;
    std::vector<float> scales(size_t(c.width)), rowLevels;
    for (int32_t y = 0; y < c.height; ++y) {
      zembor::ScaleRow(levels, y, least, gain, unit, rowLevels, scales.data());
      int32_t v0, v1, u0, u1;
      float vs, us;
      Between(y, bh, v0, v1, vs);
      for (int32_t x = 0; x < c.width; ++x) {
        Between(x, bw, u0, u1, us);
        auto row = [&](int32_t u) {
          const float above = levels.medians[size_t(v0 * bw + u)], below = levels.medians[size_t(v1 * bw + u)];
          return above + vs * (below - above);
        };
        const float level = row(u0) + us * (row(u1) - row(u0));
        ASSERT_EQ(scales[size_t(x)], unit * std::max(least, gain * level)) << "case " << k << " at " << x << ", " << y;
      }
    }
  }
}

// Medians found a bit at a time meet their hardest cases where codes
// crowd round a power of two (the counts change with one low bit or one
// high one) and where a block holds one code only.
TEST(LocalLevels, MatchThePlainMediansAcrossBitBorders) {
  struct Case {
    int32_t width, height;
    int32_t least, largest;  // codes least ... largest
  };
  const Case cases[] = {{48, 32, 250, 262},  {33, 20, 4090, 4101}, {32, 16, 0, 0},
                        {20, 40, 255, 256}, {16, 16, zembor::kLargestCode, zembor::kLargestCode}};
  std::mt19937 random(5);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    std::uniform_int_distribution<int32_t> code(c.least, c.largest);
    std::vector<uint16_t> codes(size_t(c.width) * size_t(c.height));
    for (uint16_t& v : codes) v = uint16_t(code(random));
    const LocalLevels levels = zembor::MeasureLocalLevels(codes.data(), c.width, c.height);
    for (int32_t by = 0; by < levels.blocksHigh; ++by)
      for (int32_t bx = 0; bx < levels.blocksWide; ++bx)
        ASSERT_EQ(levels.medians[size_t(by * levels.blocksWide + bx)], PlainMedian(codes, c.width, c.height, bx, by))
            << "case " << k << " block " << bx << ", " << by;
  }
}

}  // namespace
