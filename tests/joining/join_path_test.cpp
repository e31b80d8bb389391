// Joining with the existing path: tail selection, the path library call and
// the newest positions inside the region of interest.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "entry/path_library.h"
#include "support/strevolin_double.h"
#include "joining/join_path.h"
#include "support/test_support.h"

namespace morvend {
namespace {

// The handles sit on opposite sides of the anchor and differ from it, so a handle moved onto its
// anchor shows up in a comparison.
PathNode Node(double x, double y, uint8_t flag = 0) {
  return PathNode{{x - 3, y + 1}, {x, y}, {x + 3, y - 1}, flag};
}

// n nodes along a row, anchors `spacing` apart.
PathVector Row(size_t n, double spacing) {
  // Flags count up from 1, so each node of these short rows differs from its neighbours in flag as
  // well as in position.
  PathVector path;
  for (size_t i = 0; i < n; ++i) path.push_back(Node(10 + spacing * double(i), 50, uint8_t(i + 1)));
  return path;
}

// Compares bytes up to and including nodeFlag, leaving out any padding after it, whose contents
// are unspecified. A NaN with the same bits counts as equal, which == would deny.
bool SameNode(const PathNode& a, const PathNode& b) { return std::memcmp(&a, &b, offsetof(PathNode, nodeFlag) + 1) == 0; }

// Runs JoinExistingPath on a context whose path library is a scripted double. The script is
// global, so SetUp must clear it before each use.
struct JoinPath : ::testing::Test {
  void SetUp() override {
    test::Script() = test::StrevolinScript{};
    recordPath = test::FreshWorkFolder("join-path") + "Recording Info.dat";
    context.strokeFilePath = std::filesystem::path(recordPath).native();
    context.roiRect = {0, 0, 1000, 1000};
    context.pathVector = &path;
    context.Strevolin = test::ScriptedStrevolin;
  }
  // Writes 16 bytes, low byte first on any machine. The shift works on the unsigned value, so
  // negative coordinates come out as two's complement. The stream closes on return, so the file is
  // complete before Join runs.
  void Record(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t values[4] = {x0, y0, x1, y1};
    std::ofstream out(recordPath, std::ios::binary);
    for (int32_t v : values)
      for (int b = 0; b < 4; ++b) out.put(char(uint8_t(uint32_t(v) >> (8 * b))));
  }
  // The stage's code as true or false (kMorvendFailure is its only failure);
  // its join points, none on failure, in joinPoints.
  bool Join() {
    StageResult<std::vector<IntPoint>> joined = JoinExistingPath(context);
    EXPECT_EQ(joined.code, joined ? kMorvendOk : kMorvendFailure);
    joinPoints = std::move(joined.value);
    return bool(joined);
  }

  std::string recordPath;
  SmearContext context;
  PathVector path;
  std::vector<IntPoint> joinPoints{{7, 7}};  // replaced by every Join
};

// A usable record is present, so it is the empty path alone that keeps the library from being
// called. Having nothing to join counts as success.
TEST_F(JoinPath, AnEmptyPathNeedsNoLibraryCall) {
  Record(10, 20, 110, 20);
  EXPECT_TRUE(Join());
  EXPECT_TRUE(joinPoints.empty());
  EXPECT_EQ(test::Script().calls, 0);
}

// When hasRecord is false, no file is written and the record values are ignored.
struct TailCase {
  const char* name;
  size_t nodes;
  bool hasRecord;
  int32_t record[4];
  size_t expectedTail;  // the last this many nodes
};

// Nodes are taken from the path's end until their anchors span half the recorded stroke. For
// length 100 the reach is 50: two nodes span 30, three span 60, so the tail is three. For length
// 60, two nodes span exactly 30 and that is enough. Without any length one node will do, except
// that a path of two nodes is passed whole. In the last case the x difference is 2^32 - 1, which
// would wrap to 1 in 32 bits and give a tail of two instead of all five.
TEST_F(JoinPath, TheTailCoversHalfThePreviousStroke) {
  const TailCase cases[] = {
      {"two nodes, zero-length record", 2, true, {5, 5, 5, 5}, 2},
      {"two nodes, no record", 2, false, {}, 2},
      {"three nodes, no record", 3, false, {}, 1},
      {"zero-length record", 6, true, {5, 5, 5, 5}, 1},
      {"length 100 over anchors 30 apart", 6, true, {10, 20, 110, 20}, 3},
      {"length 60: reach met exactly", 6, true, {0, 0, 0, 60}, 2},
      {"longer than the path", 4, true, {0, 0, 1000, 0}, 4},
      {"hostile corners", 5, true, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 5},
      {"hostile span", 5, true, {INT32_MAX, 0, INT32_MIN, 0}, 5},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one fixture object, so the call count, the captured nodes and the work
    // folder are renewed by hand.
    SetUp();
    if (c.hasRecord) Record(c.record[0], c.record[1], c.record[2], c.record[3]);
    path = Row(c.nodes, 30);
    const PathVector before = path;
    ASSERT_TRUE(Join());
    ASSERT_EQ(test::Script().calls, 1);
    ASSERT_EQ(test::Script().nodesGiven.size(), c.expectedTail);
    const size_t first = c.nodes - c.expectedTail;
    // The copy starts exactly at its first anchor; everything else is copied.
    PathNode expectedFirst = path[first];
    // Only the first node's incoming handle changes, because the segment it belonged to is not
    // part of the tail.
    expectedFirst.inHandle = expectedFirst.anchor;
    EXPECT_TRUE(SameNode(test::Script().nodesGiven[0], expectedFirst));
    for (size_t i = 1; i < c.expectedTail; ++i) EXPECT_TRUE(SameNode(test::Script().nodesGiven[i], path[first + i]));
    // The caller's path is untouched.
    ASSERT_EQ(path.size(), before.size());
    for (size_t i = 0; i < path.size(); ++i) EXPECT_TRUE(SameNode(path[i], before[i]));
  }
}

// The reach of 500 would otherwise take in all five nodes. Stepping from node 4 to the NaN at node
// 3 ends the walk with node 3 included, hence two nodes.
TEST_F(JoinPath, ANonFiniteAnchorEndsTheWalkBack) {
  Record(0, 0, 1000, 0);
  path = Row(5, 30);
  path[3].anchor.x = NAN;
  ASSERT_TRUE(Join());
  EXPECT_EQ(test::Script().nodesGiven.size(), 2u);
}

TEST_F(JoinPath, OnlyTheNewest400PositionsAreExaminedNewestFirstAndROIRelative) {
  context.roiRect = {100, 50, 2000, 400};
  path = Row(2, 30);
  // The pixels run from x 100 to 1099, oldest first. Relative to the region they are 0 to 999, so
  // the newest 400 are 999 down to 600, and y is 60 - 50 = 10.
  for (int32_t i = 0; i < 1000; ++i) test::Script().pixels.push_back({100 + i, 60});
  ASSERT_TRUE(Join());
  ASSERT_EQ(joinPoints.size(), 400u);
  EXPECT_EQ(joinPoints.front().x, 999);
  EXPECT_EQ(joinPoints.back().x, 600);
  for (size_t k = 0; k < joinPoints.size(); ++k) {
    EXPECT_EQ(joinPoints[k].x, 999 - int32_t(k));
    EXPECT_EQ(joinPoints[k].y, 10);
  }
}

TEST_F(JoinPath, PositionsOutsideTheRegionOfInterestAreSkipped) {
  context.roiRect = {100, 50, 200, 150};
  path = Row(2, 30);
  // The region's left and top edges belong to it, its right and bottom edges do not: (100, 50) and
  // (199, 149) stay, while x 200 and y 150 fall out.
  test::Script().pixels = {{100, 50}, {99, 60}, {199, 149}, {200, 60}, {150, 150}, {150, 49}, {-5, -5}, {120, 70}};
  ASSERT_TRUE(Join());
  ASSERT_EQ(joinPoints.size(), 3u);
  EXPECT_EQ(joinPoints[0].x, 20);  // (120, 70), the newest
  EXPECT_EQ(joinPoints[0].y, 20);
  EXPECT_EQ(joinPoints[1].x, 99);  // (199, 149)
  EXPECT_EQ(joinPoints[1].y, 99);
  EXPECT_EQ(joinPoints[2].x, 0);   // (100, 50)
  EXPECT_EQ(joinPoints[2].y, 0);

  // Having every pixel outside the region is still a success, just with no join points.
  test::Script().pixels = {{0, 0}, {200, 150}, {5000, 5000}};
  ASSERT_TRUE(Join());
  EXPECT_TRUE(joinPoints.empty());
}

TEST_F(JoinPath, PathLibraryFailureGivesNoJoinPoints) {
  path = Row(3, 30);
  // There are pixels to return, so an empty result below comes from the failure and not from a
  // lack of input.
  test::Script().pixels = {{1, 1}, {2, 1}};
  test::Script().code = -1;
  EXPECT_FALSE(Join());
  EXPECT_TRUE(joinPoints.empty());

  joinPoints = {{7, 7}};
  // The code goes back to 0 so that raise alone must cause this failure.
  test::Script().code = 0;
  test::Script().raise = true;
  EXPECT_FALSE(Join());
  EXPECT_TRUE(joinPoints.empty());

  context.Strevolin = nullptr;
  EXPECT_FALSE(Join());
}

TEST_F(JoinPath, TheRealRasteriserGivesTheTailPixelsNewestFirst) {
  context.Strevolin = Strevolin;
  context.roiRect = {5, 8, 100, 100};
  // The inner handles lie on the same row as the anchors, so the curve is a straight line over
  // pixels 10 to 20 of row 10. Less the region's corner (5, 8), that is x 15 down to 5 on row 2,
  // eleven points.
  path = {PathNode{{0, 0}, {10.5, 10.5}, {14, 10.5}, 0}, PathNode{{17, 10.5}, {20.5, 10.5}, {0, 0}, 0}};
  ASSERT_TRUE(Join());
  ASSERT_EQ(joinPoints.size(), 11u);
  for (size_t k = 0; k < joinPoints.size(); ++k) {
    EXPECT_EQ(joinPoints[k].x, 15 - int32_t(k));
    EXPECT_EQ(joinPoints[k].y, 2);
  }

  path[1].anchor.y = INFINITY;  // outside input the rasteriser refuses
  EXPECT_FALSE(Join());
  EXPECT_TRUE(joinPoints.empty());
}

}  // namespace
}  // namespace morvend
