// The response planes' compressive map, sixteen pixels at a time, held
// against the map written out one pixel at a time on random planes, with
// one scale for every pixel and with a scale per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "response_mapping.h"

namespace zembor {
namespace {

TEST(CompressResponses, MatchesAPlainPassAndReturnsTheLargestSquaredLength) {
  struct Case {
    size_t count;
    float scale;
    bool varying;  // each pixel's scale drawn between scale / 4 and scale
  };
  // Counts with and without a tail of single pixels; scales from a quiet
  // region's to a busy one's.
  const Case cases[] = {{1, 3.0f, false},    {15, 40.0f, false},   {16, 12.5f, false},  {1000, 7.0f, false},
                        {4099, 90.0f, false}, {4099, 255.0f, false}, {17, 40.0f, true}, {4099, 120.0f, true}};
  std::mt19937 random(5);
  std::uniform_int_distribution<int> byte(0, 255);
  for (size_t c = 0; c < std::size(cases); ++c) {
    const Case& k = cases[c];
    std::vector<uint8_t> a(k.count), b(k.count);
    std::vector<float> scales(k.count, k.scale);
    std::uniform_real_distribution<float> share(0.25f, 1.0f);
    for (size_t i = 0; i < k.count; ++i) {
      a[i] = uint8_t(byte(random)), b[i] = uint8_t(byte(random) >> (i % 3));
      if (k.varying) scales[i] = k.scale * share(random);
    }
    std::vector<uint8_t> plainA = a, plainB = b;
    int32_t plainLargest2 = 0;
    for (size_t i = 0; i < k.count; ++i) {
      const float fa = plainA[i], fb = plainB[i];
      const float squared = fa * fa + fb * fb;
      const float f = 255.0f * std::sqrt(squared) / (squared + scales[i] * scales[i]);
      plainA[i] = uint8_t(fa * f + 0.5f);
      plainB[i] = uint8_t(fb * f + 0.5f);
      plainLargest2 = std::max(plainLargest2, int32_t(plainA[i]) * plainA[i] + int32_t(plainB[i]) * plainB[i]);
    }
    EXPECT_EQ(CompressResponses(a.data(), b.data(), k.count, scales.data()), plainLargest2) << "case " << c;
    EXPECT_EQ(a, plainA) << "case " << c;
    EXPECT_EQ(b, plainB) << "case " << c;
  }
}

}  // namespace
}  // namespace zembor
