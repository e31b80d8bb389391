/*
 * Checks how the end of a traced raster is joined to the start of a new route, in three stages. A
 * predicate decides whether a point list moves in single horizontal or vertical steps. The
 * junction search takes the last raster pixels as tail and the first route pixels as head, marks
 * both in a small box image and gives the tail's oldest pixel as g. The walk then goes from g
 * through the marks and returns the bridge in image coordinates. Its tests use hand-drawn box
 * images, so a fault in the search does not disturb them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/four_connected.h"
#include "merge/junction_bridge.h"
#include "pixel_runs.h"

namespace morvend {
namespace {

struct ConnectedCase {
  const char* name;
  std::vector<Point2d> points;
  bool connected;
};

// Points are truncated to pixels before they are compared: (1.7, 2.9) and (2.2, 2.1) become (1, 2)
// and (2, 2), one step apart. Truncation goes toward zero, so -0.5 and 0.5 both land on pixel 0
// and count as a repeat, whereas rounding down would make them neighbours.
TEST(IsFourConnected, ChecksEveryConsecutivePair) {
  const ConnectedCase cases[] = {
      {"empty", {}, false},
      {"one point", {{3, 4}}, true},
      {"steps", {{3, 4}, {4, 4}, {4, 3}, {3, 3}, {3, 4}}, true},
      {"diagonal step", {{3, 4}, {4, 4}, {5, 5}}, false},
      {"repeated pixel", {{3, 4}, {3, 4}, {4, 4}}, false},
      {"jump", {{3, 4}, {5, 4}}, false},
      {"fractions truncate", {{1.7, 2.9}, {2.2, 2.1}}, true},
      {"truncation toward zero", {{-0.5, 0}, {0.5, 0}}, false},
  };
  for (const ConnectedCase& c : cases) EXPECT_EQ(IsFourConnected(c.points), c.connected) << c.name;
}

// With x0 greater than x1 the row runs leftwards. The order matters, because the raster is joined
// at its end and the route at its start.
std::vector<Point2d> PointRow(int x0, int x1, int y) {
  return test::AsPoints(test::Row(x0, x1, y));
}

class FindJunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context.imageWidth = 1000;
    context.imageHeight = 800;
  }
  SmearContext context;
  Junction junction;
};

// Ten raster pixels are fewer than the window of 25, so all become tail, while the head is cut to
// route pixels 20 to 44. The box starts one pixel before the smallest coordinates and its far
// edges are exclusive: x from 9 to 45 gives width 36, y from 49 to 51 gives height 2. The tail's
// first pixel, x = 10, is therefore at 1 in the box.
TEST_F(FindJunctionTest, ShortRasterIsAllTailWithGAtItsFirstPixel) {
  const std::vector<Point2d> raster = PointRow(10, 19, 50), route = PointRow(20, 59, 50);
  ASSERT_TRUE(FindJunction(context, raster, route, kJunctionWindow, junction));

  ASSERT_EQ(junction.tail.size(), 10u);
  EXPECT_EQ(junction.tail.front().x, 19);  // newest first
  EXPECT_EQ(junction.tail.back().x, 10);
  ASSERT_EQ(junction.head.size(), 25u);
  EXPECT_EQ(junction.head.back().x, 44);
  EXPECT_EQ(junction.box.x0, 9);
  EXPECT_EQ(junction.box.y0, 49);
  EXPECT_EQ(junction.box.x1, 45);
  EXPECT_EQ(junction.box.y1, 51);
  EXPECT_EQ(junction.g.x, 1);
  EXPECT_EQ(junction.g.y, 1);
  ASSERT_EQ(junction.mark.width, 36);
  ASSERT_EQ(junction.mark.height, 2);
  EXPECT_EQ(junction.mark.At({1, 1}), kMarkTail);
  EXPECT_EQ(junction.mark.At({11, 1}), kMarkHead);
  EXPECT_EQ(junction.mark.At({35, 1}), kMarkHead);
  EXPECT_EQ(junction.mark.At({35, 0}), 0);
}

// The last 25 of 40 raster pixels are x = 25 to 49. The route repeats 47 to 49, and those must
// keep the tail mark; the head mark begins at 50.
TEST_F(FindJunctionTest, LongRasterGivesItsLastWindowAndSharedPixelsStayTail) {
  const std::vector<Point2d> raster = PointRow(10, 49, 50), route = PointRow(47, 60, 50);
  ASSERT_TRUE(FindJunction(context, raster, route, kJunctionWindow, junction));

  ASSERT_EQ(junction.tail.size(), 25u);
  EXPECT_EQ(junction.tail.back().x, 25);
  EXPECT_EQ(junction.head.size(), 14u);
  EXPECT_EQ(junction.g.x, 25 - junction.box.x0);
  for (int x : {47, 48, 49}) EXPECT_EQ(junction.mark.At({x - junction.box.x0, 1}), kMarkTail) << x;
  EXPECT_EQ(junction.mark.At({50 - junction.box.x0, 1}), kMarkHead);
}

// Pixels (19, 50) and (20, 51) share a corner but no side. On failure no box image may be left in
// the junction.
TEST_F(FindJunctionTest, DiagonalContactDoesNotConnect) {
  const std::vector<Point2d> raster = PointRow(10, 19, 50), route = PointRow(20, 40, 51);
  EXPECT_FALSE(FindJunction(context, raster, route, kJunctionWindow, junction));
  EXPECT_FALSE(junction.mark.Exists());
}

TEST_F(FindJunctionTest, HeadReachedOnlyPastTheTailIsNotConnected) {
  // The head touches the old segment before the tail begins.
  const std::vector<Point2d> raster = PointRow(10, 49, 50), route = PointRow(12, 0, 51);
  // The tail covers x = 25 to 49, while the route touches the raster at x = 10 to 12.
  EXPECT_FALSE(FindJunction(context, raster, route, kJunctionWindow, junction));
}

// The raster doubles back on itself and has 22 pixels, so all of it is tail. The route begins
// beside (251, 151), near the newest end, yet g stays the oldest pixel, at x = 255.
TEST_F(FindJunctionTest, TwoPixelThickTailConnectsThroughItsFarSide) {
  const std::vector<Point2d> raster = test::AsPoints(test::Joined(
      {test::Row(255, 261, 151), test::Row(261, 251, 152), test::Row(251, 254, 151)}));
  const std::vector<Point2d> route = test::AsPoints(test::Column(250, 151, 120));
  EXPECT_TRUE(FindJunction(context, raster, route, kJunctionWindow, junction));
  EXPECT_EQ(junction.g.x, 255 - junction.box.x0);
}

// A box image drawn as text: 't' tail, 'G' the tail pixel the walk starts
// from, 'h' head, '.' empty.
struct Drawing {
  BoxImage mark;
  IntPoint g{-1, -1};
};

// The first row sets the width, so no later row may be longer. G is marked as tail as well as
// recorded, since the walk starts on a tail pixel.
Drawing Draw(const std::vector<std::string>& rows) {
  Drawing drawing;
  AllocateBoxImage(drawing.mark, int32_t(rows[0].size()), int32_t(rows.size()));
  for (int y = 0; y < int(rows.size()); ++y)
    for (int x = 0; x < int(rows[y].size()); ++x) {
      const char c = rows[y][x];
      if (c == 'G') drawing.g = {x, y};
      drawing.mark.At({x, y}) = c == 'h' ? kMarkHead : (c == 't' || c == 'G') ? kMarkTail : 0;
    }
  return drawing;
}

struct WalkCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<IntPoint> bridge;  // box coordinates
};

// In the first case both right and down are open at G, and down is taken. In the third, left and
// right both continue the head, and left wins. In the fourth, the pixel above (1, 1) has no
// neighbour but the one just left, so the walk goes right. In the last, it runs along the lower
// row and back along the upper one until it meets its own start; it ends after 14 points without
// reaching the head, and that still counts as success.
TEST(WalkJunction, FollowsTheTailThenTheHead) {
  const WalkCase cases[] = {
      {"tail prefers down, head ends where it ends",
       {"......",
        "Gtt...",
        "t.....",
        "tttth."},
       {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
      {"an adjacent head pixel beats the onward tail",
       {".h....",
        "Gttttt"},
       {{0, 1}, {1, 1}, {1, 0}}},
      {"junction mid-head takes the first way that leads on",
       {".......",
        ".hhhhh.",
        "...t...",
        "...G..."},
       {{3, 3}, {3, 2}, {3, 1}, {2, 1}, {1, 1}}},
      {"a spur at the border does not lead on through itself",
       {".h.....",
        "thhhh..",
        "G......"},
       {{0, 2}, {0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
      {"two-pixel-thick tail ends the walk at its dead end",
       {"h...........",
        "httttGtttttt",
        ".ttttttttttt"},
       {{5, 1}, {5, 2}, {6, 2}, {7, 2}, {8, 2}, {9, 2}, {10, 2}, {11, 2},
        {11, 1}, {10, 1}, {9, 1}, {8, 1}, {7, 1}, {6, 1}}},
  };
  for (const WalkCase& c : cases) {
    const Drawing drawing = Draw(c.rows);
    // The box origin differs in x and y, so a missing or swapped offset shows: box pixel (0, 1)
    // must come back as (100, 201).
    const IntRect box{100, 200, 100 + drawing.mark.width, 200 + drawing.mark.height};
    std::vector<Point2d> bridge;
    ASSERT_TRUE(WalkJunction(drawing.mark, box, drawing.g, bridge)) << c.name;
    ASSERT_EQ(bridge.size(), c.bridge.size()) << c.name;
    for (size_t i = 0; i < bridge.size(); ++i) {
      EXPECT_EQ(bridge[i].x, c.bridge[i].x + 100) << c.name << " point " << i;
      EXPECT_EQ(bridge[i].y, c.bridge[i].y + 200) << c.name << " point " << i;
    }
  }
}

}  // namespace
}  // namespace morvend
