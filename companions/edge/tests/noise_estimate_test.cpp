// The noise estimate's vector loop held against a plain one written from
// its description, on seeded random planes of every width up to past a few
// vector blocks (the loop's tail and its last-column bound).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "noise_estimate.h"

namespace {

// The median of |4 I - 2 (sides) + (corners)| over every third row and every
// second column from (1, 1), over 0.6745 and the kernel's norm 6.
double PlainNoise(const std::vector<uint8_t>& plane, int32_t width, int32_t height) {
  std::vector<int32_t> residuals;
  for (int32_t y = 1; y + 1 < height; y += 3)
    for (int32_t x = 1; x + 1 < width; x += 2) {
      auto at = [&](int32_t dx, int32_t dy) { return int32_t(plane[size_t(y + dy) * size_t(width) + size_t(x + dx)]); };
      const int32_t sides = at(-1, 0) + at(1, 0) + at(0, -1) + at(0, 1);
      const int32_t corners = at(-1, -1) + at(1, -1) + at(-1, 1) + at(1, 1);
      residuals.push_back(std::abs(4 * at(0, 0) - 2 * sides + corners));
    }
  if (residuals.empty()) return 0;
  std::sort(residuals.begin(), residuals.end());
  // The smallest value with more than half of the samples at or below it.
  const int32_t median = residuals[residuals.size() / 2];
  return double(median) / 0.6745 / 6.0;
}

TEST(NoiseEstimate, MatchesThePlainEstimateOnRandomPlanes) {
  std::mt19937 random(15);
  for (int32_t width = 1; width <= 70; ++width)
    for (int32_t height : {1, 3, 4, 8}) {
      const int32_t spread = int32_t(random() % 256) + 1;
      std::vector<uint8_t> plane(size_t(width) * size_t(height));
      for (uint8_t& v : plane) v = uint8_t(128 + int32_t(random() % uint32_t(spread)) - spread / 2);
      const uint8_t* planes[1] = {plane.data()};
      EXPECT_EQ(zembor::EstimateNoise(planes, 1, width, height), PlainNoise(plane, width, height))
          << "width " << width << " height " << height << " spread " << spread;
    }
}

}  // namespace
