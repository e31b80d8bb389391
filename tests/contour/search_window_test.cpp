#include <gtest/gtest.h>

#include <limits>

#include "contour/search_window.h"

namespace morvend {
namespace {

TEST(SearchWindow, SquareAroundThePointClippedToTheRoi) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    int32_t x, y, mode, width, height;
    IntRect window;
  } cases[] = {
      {50, 50, 10, 200, 200, {40, 40, 61, 61}},
      {50, 60, 3, 200, 200, {42, 52, 59, 69}},        // the continuation window: half-size 8
      {50, 60, 4, 200, 200, {46, 56, 55, 65}},
      {5, 5, 3, 200, 200, {0, 0, 14, 14}},
      {3, 2, 10, 200, 200, {0, 0, 14, 13}},          // clipped left and top
      {195, 198, 10, 200, 200, {185, 188, 200, 200}},  // clipped right and bottom
      {5, 5, 0, 200, 200, {5, 5, 6, 6}},             // one pixel
      {0, 0, 0, 200, 200, {0, 0, 1, 1}},             // one pixel at the origin is a window
      {-10, 50, 10, 200, 200, {0, 40, 1, 61}},       // outside, its last column inside
      {209, 50, 10, 200, 200, {199, 40, 200, 61}},
      {-11, 50, 10, 200, 200, {0, 0, 0, 0}},         // wholly outside
      {210, 50, 10, 200, 200, {0, 0, 0, 0}},
      {50, 250, 10, 200, 200, {0, 0, 0, 0}},
      {50, 50, -1, 200, 200, {0, 0, 0, 0}},          // no square at all
      {0, 0, 5, 0, 0, {0, 0, 0, 0}},                 // empty ROI
      {kMax, kMax, kMax, 200, 100, {0, 0, 200, 100}},  // no overflow
      {kMin, kMin, 10, 200, 100, {0, 0, 0, 0}},
      {kMin, 0, kMax, 200, 100, {0, 0, 0, 0}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const IntRect w = SearchWindow(c.x, c.y, c.mode, c.width, c.height);
    EXPECT_EQ(w.x0, c.window.x0) << "case " << i;
    EXPECT_EQ(w.y0, c.window.y0) << "case " << i;
    EXPECT_EQ(w.x1, c.window.x1) << "case " << i;
    EXPECT_EQ(w.y1, c.window.y1) << "case " << i;
  }
}

}  // namespace
}  // namespace morvend
