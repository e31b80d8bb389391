/*
 * Checks how MergeWithPath joins a new route to the pixels of the path's last segment. A scripted
 * path library supplies those pixels, so a test decides them through the global Script() and not
 * through the path's nodes. Merge sets up the path, the script and the route, then MergeRoute
 * makes the call and copies the outcome into the fixture for the test to read. Routes go in
 * relative to the region of interest and merged points come back in image pixels, whether or not a
 * splice was made.
 */
#include "merge/merge_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pixel_runs.h"
#include "support/strevolin_double.h"

namespace morvend {
namespace {

using test::Column;
using test::Joined;
using test::Row;
using test::Script;

// The corner is away from zero and its x and y differ, so an offset that is left out or swapped
// changes the expected points.
constexpr IntRect kRoi{100, 40, 600, 540};

class MergeWithPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Script() = {};
    context.Strevolin = test::ScriptedStrevolin;
    context.pathVector = &path;
    context.roiRect = kRoi;
    context.imageWidth = 800;
    context.imageHeight = 600;
  }

  // The return value tells whether the route was spliced, not whether the call succeeded.
  bool MergeRoute() {
    const StageResult<MergeResult> merge = MergeWithPath(context, route);
    EXPECT_EQ(merge.code, kMorvendOk);  // a merge never fails
    const MergeResult& result = merge.value;
    merged = result.points;
    join = result.join;
    return result.spliced;
  }

  // An old segment whose pixels are `raster`, and a route (given in image
  // pixels, handed over in ROI coordinates).
  bool Merge(const std::vector<IntPoint>& raster, const std::vector<IntPoint>& routePixels) {
    // Two nodes make one segment. Their coordinates have no bearing on the raster, which is
    // whatever the script holds.
    path = {{{0, 0}, {1, 1}, {2, 1}, 0}, {{5, 5}, {6, 6}, {7, 7}, 0}};
    Script().pixels = raster;
    route.clear();
    for (const IntPoint& p : routePixels)
      route.push_back({double(p.x - kRoi.x0), double(p.y - kRoi.y0)});
    return MergeRoute();
  }

  // Exact comparison works because the coordinates are whole numbers. The size is asserted first
  // so that the loop cannot index past expected.
  static void ExpectPoints(const std::vector<Point2d>& actual,
                           const std::vector<IntPoint>& expected, const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    for (size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].x, expected[i].x) << label << " point " << i;
      EXPECT_EQ(actual[i].y, expected[i].y) << label << " point " << i;
    }
  }

  SmearContext context;
  PathVector path;
  std::vector<Point2d> route;
  std::vector<Point2d> merged;
  // Starts with values no test expects, so an index of 0 shows that the merge's own record was
  // copied in.
  JoinNode join{-1, {-1, -1}, {-1, -1}, false};
};

TEST_F(MergeWithPathTest, NoPathGivesTheRouteInImagePixels) {
  route = {{0, 0}, {1, 0}, {1, 1}};
  EXPECT_FALSE(MergeRoute());
  ExpectPoints(merged, {{100, 40}, {101, 40}, {101, 41}}, "merged");
  EXPECT_EQ(Script().calls, 0);
  EXPECT_EQ(join.index, 0);  // no join node: the record as it starts
  EXPECT_EQ(join.anchor.x, 0);
}

struct SpliceCase {
  const char* name;
  std::vector<IntPoint> raster;
  std::vector<IntPoint> route;
  size_t overlap;  // the route's first points that repeat the raster's last ones
};

// The result must be the whole raster followed by the route without its repeated points. In the
// last case the raster covers x 210 to 239 and the route 237 to 250; dropping 237, 238 and 239
// leaves 30 + 11 = 41 points.
TEST_F(MergeWithPathTest, SplicesTheRouteOntoTheLastSegment) {
  const SpliceCase cases[] = {
      {"raster of 10, route of 40", Row(210, 219, 150), Row(220, 259, 150), 0},
      {"raster of 40, route of 40 that turns", Row(210, 249, 150),
       Joined({Row(250, 254, 150), Column(254, 151, 185)}), 0},
      {"route starting on the tail", Joined({Column(300, 100, 119), Row(301, 320, 119)}),
       Joined({Row(318, 330, 119), Column(330, 120, 140)}), 3},
      {"short route inside the window", Row(210, 239, 150), Row(237, 250, 150), 3},
  };
  for (const SpliceCase& c : cases) {
    ASSERT_TRUE(Merge(c.raster, c.route)) << c.name;
    std::vector<IntPoint> expected = c.raster;
    expected.insert(expected.end(), c.route.begin() + c.overlap, c.route.end());
    ExpectPoints(merged, expected, c.name);
    EXPECT_EQ(join.index, 0) << c.name;
  }
}

TEST_F(MergeWithPathTest, ShortRasterKeepsRoutePointsPastTheHead) {
  ASSERT_TRUE(Merge(Row(210, 219, 150), Row(220, 259, 150)));
  // The bridge runs from the raster's first pixel to route point 25; route
  // points 26 to 40 follow unchanged.
  ASSERT_EQ(merged.size(), 35u + 15u);
  EXPECT_EQ(merged[0].x, 210);
  EXPECT_EQ(merged[34].x, 244);
  // route[25] is point 26, at 145 in the region and 245 in the image, one past the bridge's last x
  // of 244.
  for (size_t i = 0; i < 15; ++i) EXPECT_EQ(merged[35 + i].x, route[25 + i].x + kRoi.x0) << i;
}

// Pixels must share a side to be linked. The steps from (215, 150) to (216, 151) and from (219,
// 150) to (220, 151) are diagonal, so no splice is made and the route comes back whole in image
// pixels.
TEST_F(MergeWithPathTest, FailuresLeaveTheRouteAlone) {
  const SpliceCase cases[] = {
      {"diagonal step before the tail", Joined({Row(210, 215, 150), Row(216, 249, 151)}),
       Row(250, 280, 151), 0},
      {"tail touching the head only diagonally", Row(210, 219, 150), Row(220, 240, 151), 0},
      // The tail walk runs into a dead end far from the head: the call must
      // still finish.
      {"two-pixel-thick tail",
       Joined({Row(255, 261, 151), Row(261, 251, 152), Row(251, 254, 151)}),
       Column(250, 151, 120), 0},
  };
  for (const SpliceCase& c : cases) {
    EXPECT_FALSE(Merge(c.raster, c.route)) << c.name;
    ExpectPoints(merged, c.route, c.name);
    EXPECT_EQ(join.index, 0) << c.name;
  }
}

TEST_F(MergeWithPathTest, PathLibraryFailureStillWritesTheJoinFields) {
  Script().code = 3;
  // The first node's outgoing handle less its anchor is (13, 4) - (10, 0) = (3, 4), the expected
  // join handle. The incoming handle at (8, 0) is not in line with it, and the node is expected to
  // be a corner.
  path = {{{8, 0}, {10, 0}, {13, 4}, 0}, {{20, 0}, {20, 0}, {20, 0}, 0}};
  route = {{0, 0}, {1, 0}, {2, 0}};
  EXPECT_FALSE(MergeRoute());
  ExpectPoints(merged, {{100, 40}, {101, 40}, {102, 40}}, "merged");
  EXPECT_EQ(Script().calls, 1);
  EXPECT_EQ(join.index, 0);
  EXPECT_EQ(join.handle.x, 3);
  EXPECT_EQ(join.handle.y, 4);
  EXPECT_TRUE(join.corner);
}

}  // namespace
}  // namespace morvend
