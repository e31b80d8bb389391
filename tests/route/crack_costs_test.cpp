#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "route/crack_costs.h"
#include "route/edge_magnitude.h"
#include "route_fixture.h"

namespace morvend {
namespace {

// Cracks of a stroke from S = (0, 0) to E = (8, 0), |S - E| = 8, each cost
// worked out by hand. The magnitudes are those of the two responses.
TEST(CrackCost, HandWorkedCracks) {
  struct Case {
    const char* what;
    CrackSample crack;  // magnitude, along, across, distStart, distEnd
    float threshold;
    float cost;
  } cases[] = {
      // 0.2 (255 - 0) + 0.5 (255 - 200 * 200 / 255) = 51 + 49.0686
      {"along a strong boundary, on the segment", {200, 200, 0, 3, 5}, 85.1f, 100.0686f},
      // 0.2 (255 - 200) + 0.5 (255 - 0) = 11 + 127.5
      {"across the same boundary", {200, 0, 200, 3, 5}, 85.1f, 138.5f},
      // Its corner (4, 3) lies 5 from S and from E: 2 pixels of detour, 0.6.
      {"across it, off the segment", {200, 0, 200, 5, 5}, 85.1f, 139.1f},
      // 10 (51 + 0.5 (255 - 60 * 60 / 255)) = 10 (51 + 120.4412)
      {"along a weak boundary", {60, 60, 0, 3, 5}, 100.0f, 1714.412f},
      // 51 + 0.5 (255 - 100 * 100 / 255) = 51 + 107.8922
      {"at the threshold is strong", {100, 100, 0, 3, 5}, 100.0f, 158.8922f},
      // No response while the region's strongest crack has one.
      {"no response is closed", {0, 0, 0, 3, 5}, 50.0f, kClosedCost},
      // Nothing in the region responds: 51 + 127.5, open.
      {"no response anywhere is open", {0, 0, 0, 3, 5}, 0.0f, 178.5f},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(CrackCost(k.crack, k.threshold, 8.0f), k.cost, 1e-3) << k.what;
  }
}

TEST(EdgeMagnitude, IsTheTruncatedClampedLengthOfBothResponses) {
  struct Case {
    uint8_t a, b, m;
  } cases[] = {{0, 0, 0}, {1, 1, 1}, {10, 10, 14}, {100, 50, 111}, {50, 100, 111},
               {200, 120, 233}, {200, 200, 255}, {255, 255, 255}};
  for (const Case& k : cases) {
    EXPECT_EQ(PixelMagnitude(k.a, k.b), k.m) << int(k.a) << "," << int(k.b);
  }

  const MagnitudeRows table = PixelMagnitudes();
  for (int32_t a = 0; a < 256; ++a)
    for (int32_t b = 0; b < 256; ++b) ASSERT_EQ(table[a][b], PixelMagnitude(uint8_t(a), uint8_t(b))) << a << "," << b;
  EXPECT_FLOAT_EQ(MagnitudeThreshold(111), 111.0f / 2.35f);
}

// The largest magnitude of an image against the largest of the per-pixel
// formula, on seeded images whose widths leave tails after the vector
// steps: small responses, some large enough that a^2 + b^2 passes 16 bits,
// and a single strongest pixel anywhere.
TEST(EdgeMagnitude, TheLargestIsThatOfThePixelFormula) {
  host::CountingAllocator allocator;
  uint32_t seed = 99;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  for (int32_t trial = 0; trial < 60; ++trial) {
    const int32_t w = 1 + int32_t(next() % 70), h = 1 + int32_t(next() % 9);
    ScopedByteImage a(&allocator), b(&allocator);
    ASSERT_TRUE(a.Allocate(w, h));
    ASSERT_TRUE(b.Allocate(w, h));
    const uint32_t range = trial % 3 == 0 ? 256 : trial % 3 == 1 ? 120 : 190;
    uint8_t expected = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        a.get().At(x, y) = uint8_t(next() % range);
        b.get().At(x, y) = uint8_t(next() % range);
      }
    if (trial % 4 == 0) {
      const int32_t x = int32_t(next() % uint32_t(w)), y = int32_t(next() % uint32_t(h));
      a.get().At(x, y) = uint8_t(150 + next() % 106), b.get().At(x, y) = uint8_t(150 + next() % 106);
    }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) expected = std::max(expected, PixelMagnitude(a.get().At(x, y), b.get().At(x, y)));
    EXPECT_EQ(LargestMagnitude(a.get(), b.get(), w, h), expected) << "trial " << trial;
  }
  // Every pair once: rows of a = x, b = y.
  ScopedByteImage a(&allocator), b(&allocator);
  ASSERT_TRUE(a.Allocate(257, 256));
  ASSERT_TRUE(b.Allocate(257, 256));
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 257; ++x) a.get().At(x, y) = uint8_t(x), b.get().At(x, y) = uint8_t(y);
  for (int32_t rows = 1; rows <= 256; rows *= 2) {
    uint8_t expected = 0;
    for (int32_t y = 0; y < rows; ++y)
      for (int32_t x = 0; x < 257; ++x) expected = std::max(expected, PixelMagnitude(uint8_t(x), uint8_t(y)));
    EXPECT_EQ(LargestMagnitude(a.get(), b.get(), 257, rows), expected) << rows << " rows";
    EXPECT_EQ(LargestMagnitude(a.get(), b.get(), 100, rows), PixelMagnitude(99, uint8_t(rows - 1))) << rows;
  }
}

using CrackGraph = test::RouteTest;

// A crack along a horizontal boundary is cheaper than one across it: the
// first response plane reads the vertical derivative.
TEST_F(CrackGraph, ResponsesAreReadAlongAndAcrossTheCrack) {
  MakeRoi(30, 20, 200, 0);
  contour = {{5, 5}};
  ASSERT_EQ(Build({5, 5}, {25, 5}), kMorvendOk);
  const int32_t anchor = NodeAt(5, 5);
  // Anchor (5, 5) lies on the segment S-E: no detour, the costs of the
  // first two hand-worked cracks above.
  EXPECT_NEAR(CostTo(Node(anchor), NodeAt(6, 5)), 100.0686f, 1e-3);
  EXPECT_NEAR(CostTo(Node(anchor), NodeAt(5, 6)), 138.5f, 1e-3);
}

// Each crack is priced from a single pixel, the one at its upper or left end, so both of its nodes
// must hold exactly the same float. Uneven patterns in both planes make a read from the wrong
// pixel show up.
TEST_F(CrackGraph, LinkCostsDoNotDependOnTheDirection) {
  MakeRoi(30, 20);
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 30; ++x) {
      edgeA.get().At(x, y) = uint8_t((x * 37 + y * 11) % 256);
      edgeB.get().At(x, y) = uint8_t((x * 5 + y * 53) % 256);
    }
  AddPixels(3, 3, 20, 12);
  ASSERT_EQ(Build({3, 3}, {19, 11}), kMorvendOk);
  int32_t checked = 0;
  for (int32_t i = 1; i + 1 < Nodes().count; ++i)
    for (int32_t k = 0; k < Node(i).neighbourCount; ++k) {
      const int32_t n = Node(i).neighbours[k];
      EXPECT_EQ(Node(i).costs[k], CostTo(Node(n), i)) << i << "->" << n;
      ++checked;
    }
  // Guards against a loop that compares nothing. The 17 x 9 pixels give 332 cracks, each met from
  // both ends, besides the terminal links.
  EXPECT_GT(checked, 500);
}

// A band of pixels rows 5..9, columns 5..49, with a wall of pixels of no
// response at column 20.
TEST_F(CrackGraph, NoResponseClosesACrackUnlessNothingResponds) {
  for (uint8_t response : {uint8_t(0), uint8_t(200)}) {
    MakeRoi(60, 20, response, 0);
    // With the other plane at 0, clearing column 20 makes its magnitude 0. Every crack from (20,
    // y) to (21, y) is priced there, so the wall cuts the band in all its rows.
    for (int32_t y = 0; y < 20; ++y) edgeA.get().At(20, y) = 0;
    contour.clear();
    AddPixels(5, 5, 50, 10);
    std::vector<Point2d> route;
    const int32_t code = Run({6, 7}, {48, 7}, route);
    const float wallCost = CostTo(Node(NodeAt(20, 7)), NodeAt(21, 7));
    if (response == 0) {
      EXPECT_EQ(code, kMorvendOk);
      EXPECT_LT(wallCost, 1e9f);
      for (int32_t i = 0; i < Nodes().count; ++i)
        for (int32_t k = 0; k < Node(i).neighbourCount; ++k) EXPECT_LT(Node(i).costs[k], 1e9f);
    } else {
      EXPECT_EQ(code, kMorvendNoRoute);
      EXPECT_TRUE(route.empty());
      EXPECT_EQ(wallCost, 1e9f);
    }
    // The next pass calls MakeRoi again, which allocates all three images anew, so this pass's
    // table and images are released first.
    FreeNodeTable(search);
    edgeA.Free(), edgeB.Free(), mask.Free();
  }
}

}  // namespace
}  // namespace morvend
