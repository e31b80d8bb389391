// The thinning held against a plain pass written from its description: in
// row order, an edge pixel goes when its edge neighbours stay one connected
// set without it, a side neighbour is free, and it has three or more edge
// neighbours or two side ones at a right angle. Random maps of many sizes
// and densities, with the frame left as it is.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "edge_tracing.h"

namespace {

using zembor::kDropped;
using zembor::kEdge;
using zembor::kNone;

// Ring of the eight neighbours, clockwise from north: N NE E SE S SW W NW.
constexpr int kRingX[8] = {0, 1, 1, 1, 0, -1, -1, -1};
constexpr int kRingY[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// Ring cells i and j touch (8-connected neighbours of each other).
bool Touch(int i, int j) { return std::abs(kRingX[i] - kRingX[j]) <= 1 && std::abs(kRingY[i] - kRingY[j]) <= 1; }

int Components(uint32_t mask) {
  int components = 0;
  uint32_t left = mask;
  while (left != 0) {
    ++components;
    uint32_t set = left & (~left + 1);
    for (bool grew = true; grew;) {
      grew = false;
      for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j)
          if ((set >> i & 1) && (left >> j & 1) && !(set >> j & 1) && Touch(i, j)) set |= 1u << j, grew = true;
    }
    left &= ~set;
  }
  return components;
}

void PlainThinning(int32_t width, int32_t height, std::vector<uint8_t>& c) {
  for (int32_t y = 1; y + 1 < height; ++y)
    for (int32_t x = 1; x + 1 < width; ++x) {
      uint8_t& p = c[size_t(y) * size_t(width) + size_t(x)];
      if (p != kEdge) continue;
      uint32_t mask = 0;
      for (int i = 0; i < 8; ++i)
        mask |= uint32_t(c[size_t(y + kRingY[i]) * size_t(width) + size_t(x + kRingX[i])] == kEdge) << i;
      const int count = __builtin_popcount(mask);
      const bool allSides = (mask & 0x55) == 0x55;
      const bool rightAngle = mask == 0x05 || mask == 0x14 || mask == 0x50 || mask == 0x41;
      if (Components(mask) == 1 && !allSides && (count >= 3 || rightAngle)) p = kDropped;
    }
}

bool AnyDropped(const std::vector<uint8_t>& map) {
  for (uint8_t v : map)
    if (v == kDropped) return true;
  return false;
}

// A second pass over a thinned map with a few pixels added, as after the
// gap closing, is held against the plain pass too.
TEST(Thinning, MatchesThePlainPassOnRandomMaps) {
  std::mt19937 random(7);
  const int32_t sizes[][2] = {{3, 3}, {5, 9}, {17, 4}, {63, 20}, {64, 31}, {65, 12}, {66, 40}, {129, 17}, {200, 50}};
  int32_t thinned = 0;
  for (const auto& size : sizes)
    for (uint32_t percent : {5u, 20u, 45u, 70u}) {
      const int32_t width = size[0], height = size[1];
      std::vector<uint8_t> map(size_t(width) * size_t(height));
      for (uint8_t& v : map) v = random() % 100 < percent ? kEdge : kNone;
      std::vector<uint8_t> expected = map;
      PlainThinning(width, height, expected);
      zembor::ThinEdges(width, height, map);
      ASSERT_EQ(map, expected) << width << " x " << height << " at " << percent << " %";
      thinned += AnyDropped(expected);
      for (int added = 0; added < 4; ++added) map[random() % map.size()] = kEdge;
      expected = map;
      PlainThinning(width, height, expected);
      zembor::ThinEdges(width, height, map);
      ASSERT_EQ(map, expected) << "again: " << width << " x " << height << " at " << percent << " %";
    }
  EXPECT_GT(thinned, 20);
}

}  // namespace
