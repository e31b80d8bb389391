// The hysteresis held against a plain flood fill written from its
// description: every weak or strong pixel 8-connected to a strong one is an
// edge, unless its connected set has fewer than the minimum chain length
// of pixels; everything else goes. Random maps of many sizes (widths on
// both sides of the 64-pixel words), densities and chain lengths, with the
// frame left free.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "edge_tracing.h"

namespace {

using zembor::kEdge;
using zembor::kNone;
using zembor::kStrong;
using zembor::kWeak;

std::vector<uint8_t> PlainHysteresis(int32_t width, int32_t height, int32_t minimumChainLength,
                                     std::vector<uint8_t> c) {
  std::vector<uint8_t> out(c.size(), kNone);
  std::vector<size_t> set, stack;
  for (size_t seed = 0; seed < c.size(); ++seed) {
    if (c[seed] != kWeak && c[seed] != kStrong) continue;
    set.clear();
    stack.assign(1, seed);
    bool strong = c[seed] == kStrong;
    c[seed] = kNone;
    while (!stack.empty()) {
      const size_t p = stack.back();
      stack.pop_back();
      set.push_back(p);
      const int32_t x = int32_t(p % size_t(width)), y = int32_t(p / size_t(width));
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height) continue;
          const size_t q = size_t(ny) * size_t(width) + size_t(nx);
          if (c[q] != kWeak && c[q] != kStrong) continue;
          strong = strong || c[q] == kStrong;
          c[q] = kNone;
          stack.push_back(q);
        }
    }
    if (strong && set.size() >= size_t(minimumChainLength))
      for (size_t p : set) out[p] = kEdge;
  }
  return out;
}

TEST(Hysteresis, MatchesThePlainFloodFillOnRandomMaps) {
  std::mt19937 random(11);
  const int32_t sizes[][2] = {{3, 3}, {5, 9}, {17, 4}, {63, 20}, {64, 31}, {65, 12}, {66, 40}, {127, 9}, {129, 17}, {200, 50}};
  int32_t kept = 0, dropped = 0;
  for (const auto& size : sizes)
    for (uint32_t percent : {10u, 30u, 55u})
      for (int32_t minimum : {0, 6, 40}) {
        const int32_t width = size[0], height = size[1];
        std::vector<uint8_t> map(size_t(width) * size_t(height), kNone);
        for (int32_t y = 1; y + 1 < height; ++y)
          for (int32_t x = 1; x + 1 < width; ++x) {
            const uint32_t roll = random() % 100;
            map[size_t(y) * size_t(width) + size_t(x)] = roll < percent / 8 ? kStrong : roll < percent ? kWeak : kNone;
          }
        const std::vector<uint8_t> expected = PlainHysteresis(width, height, minimum, map);
        size_t ridges = 0;
        for (uint8_t v : map) ridges += v == kWeak || v == kStrong;
        zembor::TraceHysteresis(width, height, minimum, map);
        ASSERT_EQ(map, expected) << width << " x " << height << " at " << percent << " %, chains of " << minimum;
        size_t edges = 0;
        for (uint8_t v : map) edges += v == kEdge;
        kept += edges > 0;
        dropped += edges < ridges;
      }
  EXPECT_GT(kept, 40);
  EXPECT_GT(dropped, 40);
}

}  // namespace
