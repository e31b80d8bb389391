/*
 * Checks how the end of an existing path is classified and turned into pixels. Corner detection is
 * tested on bare nodes. The rasterizing tests fill the fixture's path and the scripted reply, make
 * the call, then read the raster, the join record and the nodes the library received. The context
 * holds a pointer to the fixture's path, so a path assigned after SetUp is the one used. The
 * script is state shared between tests and must be reset before each of them.
 */
#include "merge/last_segment.h"

#include <gtest/gtest.h>

#include "support/strevolin_double.h"

namespace morvend {
namespace {

using test::Script;

// Takes the anchor first, while PathNode stores the in handle first. Handles are absolute
// positions, not offsets.
PathNode Node(Point2d anchor, Point2d in, Point2d out) { return {in, anchor, out, 0}; }

struct CornerCase {
  const char* name;
  Point2d in;   // relative to the anchor
  Point2d out;  // relative to the anchor
  bool corner;
};

// A node is smooth when its handles point in opposite directions or when either has no length.
// Parallel handles can give a cosine just outside -1 to 1, for which acos returns NaN, so both
// roundings have a case.
TEST(IsCornerNode, FollowsTheAngleBetweenTheHandles) {
  const CornerCase cases[] = {
      {"opposite", {-3, -1}, {6, 2}, false},
      {"opposite on an axis", {-1, 0}, {2, 0}, false},
      {"right angle", {0, -2}, {3, 0}, true},
      {"same direction", {2, 1}, {4, 2}, true},
      {"same direction, exact cosine", {-1, -1}, {-3, -3}, true},
      {"same direction, cosine rounded above 1", {-25, -20.75}, {-100, -83}, true},
      {"opposite, cosine rounded below -1", {25, 20.75}, {-100, -83}, false},
      {"a thousandth of a radian off straight", {-1, 0.001}, {1, 0}, true},
      {"zero-length in handle", {0, 0}, {3, 0}, false},
      {"zero-length out handle", {1, 0}, {0, 0}, false},
  };
  const Point2d anchor{7, -4};
  for (const CornerCase& c : cases) {
    const PathNode node = Node(anchor, {anchor.x + c.in.x, anchor.y + c.in.y},
                               {anchor.x + c.out.x, anchor.y + c.out.y});
    EXPECT_EQ(IsCornerNode(node), c.corner) << c.name;
  }
}

class RasterizeLastSegmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Script() = {};
    context.Strevolin = test::ScriptedStrevolin;
    context.pathVector = &path;
  }

  SmearContext context;
  PathVector path;
  std::vector<Point2d> raster{{99, 99}};
  JoinNode join{-1, {-1, -1}, {-1, -1}, true};
};

TEST_F(RasterizeLastSegmentTest, EmptyPathLeavesTheJoinNodeAndLibraryAlone) {
  EXPECT_TRUE(RasterizeLastSegment(context, raster, join));
  EXPECT_TRUE(raster.empty());
  EXPECT_EQ(Script().calls, 0);
  EXPECT_EQ(join.index, -1);
  EXPECT_EQ(join.anchor.x, -1);
  EXPECT_EQ(join.handle.y, -1);
  EXPECT_TRUE(join.corner);
}

// The join handle is an offset from the anchor: (13, 24) - (10, 20) = (3, 4). Against the in
// handle's (-2, 0) that is no straight line, hence a corner.
TEST_F(RasterizeLastSegmentTest, TwoNodePathJoinsAtNodeZero) {
  path = {Node({10, 20}, {8, 20}, {13, 24}), Node({30, 20}, {28, 18}, {32, 22})};
  Script().pixels = {{10, 20}, {11, 20}, {11, 21}};
  EXPECT_TRUE(RasterizeLastSegment(context, raster, join));

  EXPECT_EQ(join.index, 0);
  EXPECT_EQ(join.anchor.x, 10);
  EXPECT_EQ(join.anchor.y, 20);
  EXPECT_EQ(join.handle.x, 3);
  EXPECT_EQ(join.handle.y, 4);
  EXPECT_TRUE(join.corner);
  ASSERT_EQ(raster.size(), 3u);
  EXPECT_EQ(raster[2].x, 11);
  EXPECT_EQ(raster[2].y, 21);
}

TEST_F(RasterizeLastSegmentTest, HandsTheLastSegmentWithoutItsLeadingHandle) {
  // The last segment runs from node 1 to node 2. Node 1's in handle (8, -2) belongs to the segment
  // before, so the library gets it collapsed onto the anchor (10, 0).
  path = {Node({0, 0}, {0, 0}, {1, 1}), Node({10, 0}, {8, -2}, {12, 2}),
          Node({20, 5}, {18, 5}, {22, 5})};
  Script().pixels = {{10, 0}};
  EXPECT_TRUE(RasterizeLastSegment(context, raster, join));

  EXPECT_EQ(join.index, 1);
  EXPECT_FALSE(join.corner);  // (-2, -2) against (2, 2)
  const std::vector<PathNode>& given = Script().nodesGiven;
  ASSERT_EQ(given.size(), 2u);
  EXPECT_EQ(given[0].inHandle.x, 10);
  EXPECT_EQ(given[0].inHandle.y, 0);
  EXPECT_EQ(given[0].outHandle.x, 12);
  EXPECT_EQ(given[1].anchor.x, 20);
  EXPECT_EQ(given[1].inHandle.x, 18);
  // The caller's path is only read.
  EXPECT_EQ(path[1].inHandle.x, 8);
}

TEST_F(RasterizeLastSegmentTest, LibraryFailureGivesAnEmptyRaster) {
  path = {Node({10, 20}, {8, 20}, {12, 20}), Node({30, 20}, {28, 20}, {32, 20})};
  Script().pixels = {{10, 20}, {11, 20}};
  // Each failure is tried by itself: code 3 without a throw, then a throw with code 0. The join
  // fields must be filled in either way.
  for (bool raise : {false, true}) {
    Script().code = raise ? 0 : 3;
    Script().raise = raise;
    join.index = -1;
    EXPECT_FALSE(RasterizeLastSegment(context, raster, join)) << "raise " << raise;
    EXPECT_TRUE(raster.empty()) << "raise " << raise;
    EXPECT_EQ(join.index, 0) << "raise " << raise;
    EXPECT_EQ(join.handle.x, 2) << "raise " << raise;
    EXPECT_FALSE(join.corner) << "raise " << raise;
  }
}

}  // namespace
}  // namespace morvend
