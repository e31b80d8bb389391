// The ridge classes of a row held against a plain pass written from their
// description: a pixel is a ridge pixel when its squared magnitude is
// larger than the neighbour before it along the gradient direction (one of
// four, split at 22.5 and 67.5 degrees), at least the one after it and at
// least the floor; weak, or strong at or above the high threshold. Random
// rows of many widths, with and without a reachable high threshold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdint>
#include <random>
#include <vector>

#include "edge_tracing.h"

namespace {

using zembor::GradientRow;

GradientRow RandomRow(std::mt19937& random, int32_t width, int32_t range) {
  GradientRow row;
  std::uniform_int_distribution<int32_t> value(-range, range);
  for (int32_t x = 0; x < width; ++x) {
    const auto dx = int16_t(value(random)), dy = int16_t(value(random));
    row.dx.push_back(dx), row.dy.push_back(dy);
    row.magnitude2.push_back(int32_t(dx) * dx + int32_t(dy) * dy);
  }
  return row;
}

std::vector<uint8_t> PlainClasses(const GradientRow* rows[3], int32_t width, int64_t low2, int64_t high2) {
  std::vector<uint8_t> classes(size_t(width), zembor::kNone);
  for (int32_t x = 1; x + 1 < width; ++x) {
    const bool rising = (rows[1]->dx[size_t(x)] > 0) != (rows[1]->dy[size_t(x)] > 0);
    // Row (0 above, 2 below) and column step of the neighbours before and after.
    int beforeRow = 1, beforeStep = -1, afterRow = 1, afterStep = 1;
    // Integer borders as the detector draws them: tan 22.5 = 0.414, tan 67.5 = 2.414.
    const int64_t ax = std::abs(rows[1]->dx[size_t(x)]), ay = std::abs(rows[1]->dy[size_t(x)]);
    if (ay * 1000 <= ax * 414) {
    } else if (ay * 1000 >= ax * 2414) {
      beforeRow = 0, beforeStep = 0, afterRow = 2, afterStep = 0;
    } else if (!rising) {
      beforeRow = 0, beforeStep = -1, afterRow = 2, afterStep = 1;
    } else {
      beforeRow = 0, beforeStep = 1, afterRow = 2, afterStep = -1;
    }
    const int64_t s = rows[1]->magnitude2[size_t(x)];
    const int64_t before = rows[beforeRow]->magnitude2[size_t(x + beforeStep)];
    const int64_t after = rows[afterRow]->magnitude2[size_t(x + afterStep)];
    if (s > before && s >= after && s >= std::max<int64_t>(low2, 1))
      classes[size_t(x)] = s >= high2 ? zembor::kStrong : zembor::kWeak;
  }
  return classes;
}

TEST(RidgeClasses, MatchThePlainPassOnRandomRows) {
  std::mt19937 random(11);
  int32_t strongSeen = 0, weakSeen = 0;
  for (int32_t width : {3, 8, 9, 10, 17, 31, 64, 100}) {
    for (int32_t range : {3, 40, 1020}) {
      for (int64_t high2 : {int64_t(200), int64_t(20000), int64_t(INT64_MAX)}) {
        const GradientRow above = RandomRow(random, width, range), row = RandomRow(random, width, range),
                          below = RandomRow(random, width, range);
        const GradientRow* rows[3] = {&above, &row, &below};
        const int64_t low2 = range * range / 4;
        std::vector<uint8_t> classes(size_t(width), 0xFF);
        zembor::ClassifyRow(above, row, below, width, low2, high2, classes.data());
        const std::vector<uint8_t> expected = PlainClasses(rows, width, low2, high2);
        ASSERT_EQ(classes, expected) << "width " << width << ", range " << range << ", high " << high2;
        for (uint8_t c : expected) strongSeen += c == zembor::kStrong, weakSeen += c == zembor::kWeak;
      }
    }
  }
  EXPECT_GT(strongSeen, 50);
  EXPECT_GT(weakSeen, 50);
}

}  // namespace
