// Output: the final chain built from the existing path and the new chain,
// checked, its last segment cut, and written into the host's result.
#include <gtest/gtest.h>

#include <vector>

#include "entry/path_library.h"
#include "library_doubles.h"
#include "output/write_output.h"

namespace morvend::test {
namespace {

PathNode Node(Point2d in, Point2d anchor, Point2d out) { return PathNode{in, anchor, out, 0}; }

// Anchors at x = 0, 30, 60 on y = 0, handles 10 pixels to either side.
const PathVector kThreeNodes{Node({-10, 1}, {0, 0}, {10, -1}), Node({20, 1}, {30, 0}, {40, -1}),
                             Node({50, 1}, {60, 0}, {70, -1})};
// The three nodes give two, three and two points. The first node's in-handle (-10, 1) and the last
// node's out-handle (70, -1) drop out, because no segment lies beyond either end.
const std::vector<Point2d> kSevenNodePoints{{0, 0},  {10, -1}, {20, 1}, {30, 0},
                                            {40, -1}, {50, 1},  {60, 0}};
// One cubic segment that begins on the last anchor of kThreeNodes, so joining the two must drop
// one copy of (60, 0).
const std::vector<Point2d> kNewChain{{60, 0}, {70, 5}, {80, 5}, {90, 0}};
// Preloaded into the result, so that a refused call can be told from one that cleared or overwrote
// it.
const std::vector<Point2d> kUntouched{{7, 7}};

std::vector<Point2d> Concat(std::vector<Point2d> a, const std::vector<Point2d>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(FindCornerTest, FindsTheFirstAnchorAtOrBelowTheThreshold) {
  struct Case {
    const char* name;
    Point2d in, out;  // handles around the anchor (0, 0)
    int expected;
  };
  // The expected value is an index into the chain's points, where anchors sit at 0, 3 and 6.
  // Handles (-1, 0) and (1, 1) enclose exactly 135 degrees and count as a corner, while (1, 0.9)
  // opens to about 138 and does not. A zero-length handle has no direction, so its anchor is
  // passed over.
  const std::vector<Case> cases{
      {"exactly 135 degrees", {-1, 0}, {1, 1}, 3},
      {"138 degrees", {-1, 0}, {1, 0.9}, -1},
      {"straight", {-1, 0}, {2, 0}, -1},
      {"zero-length handle", {0, 0}, {1, 1}, -1},
      // Rounding puts this cosine just above 1; still a cusp.
      {"cusp", {0.1, 0.1}, {0.1 * 3, 0.1 * 3}, 3},
  };
  for (const Case& c : cases) {
    const std::vector<Point2d> chain{{-20, 0}, {-10, 0}, c.in, {0, 0}, c.out, {10, 0}, {20, 0}};
    EXPECT_EQ(FindCorner(chain, kCornerAngle), c.expected) << c.name;
  }
  // Anchor 3 runs straight through; anchor 6 has handles at (9, 0) and (10, 1), a right angle. The
  // answer is the point index 6, not the anchor's ordinal 2.
  const std::vector<Point2d> secondAnchor{{-20, 0}, {-10, 0}, {-1, 0},  {0, 0},  {1, 0},
                                          {9, 0},   {10, 0},  {10, 1}, {10, 9}, {10, 10}};
  EXPECT_EQ(FindCorner(secondAnchor, kCornerAngle), 6);
  // Four points form a single segment without an interior anchor, so its doubling back is no
  // corner.
  EXPECT_EQ(FindCorner({{0, 0}, {1, 0}, {0, 0}, {1, 0}}, kCornerAngle), -1);
}

TEST(NodePointsTest, EndNodesGiveTwoPointsAndInnerNodesThree) {
  ExpectSamePoints(NodePoints(kThreeNodes), kSevenNodePoints);
  EXPECT_TRUE(NodePoints({}).empty());
}

class WriteOutputTest : public LibraryDoubleTest {
 protected:
  void SetUp() override {
    LibraryDoubleTest::SetUp();
    context.SplitBezier = RecordingSplit;
    context.BezierSmoothLink2 = BezierSmoothLink2;
    gLog.answer = Answer::kFail;  // keep the last segment whole unless a test cuts it
    context.pathVector = &path;
  }
  // The stage's chain into `produced`, as the driver hands it to the host;
  // a failure (kMorvendFailure, no chain) leaves `produced` alone.
  bool Write(const std::vector<Point2d>& assembled, bool mergeFlag) {
    merge.spliced = mergeFlag;
    StageResult<std::vector<Point2d>> output = WriteOutput(context, assembled, merge);
    if (!output) {
      EXPECT_EQ(output.code, kMorvendFailure);
      EXPECT_TRUE(output.value.empty());
      return false;
    }
    produced = std::move(output.value);
    return true;
  }
  SmearContext context;
  MergeResult merge;
  PathVector path;
  std::vector<Point2d> produced = kUntouched;
};

TEST_F(WriteOutputTest, WithoutAPathTheNewChainIsTheResult) {
  ASSERT_TRUE(Write(kNewChain, false));
  ExpectSamePoints(produced, kNewChain);
}

TEST_F(WriteOutputTest, NewChainFollowsTheNodePointsFromItsSecondPoint) {
  path = kThreeNodes;
  ASSERT_TRUE(Write(kNewChain, false));
  // Seven node points plus the three after the shared (60, 0) make 10, which fits the 3n + 1
  // points of n joined cubic segments.
  ExpectSamePoints(produced, Concat(kSevenNodePoints, {kNewChain.begin() + 1, kNewChain.end()}));
}

TEST_F(WriteOutputTest, MergedChainContinuesAfterANearCornerOrReplacesTheLastSegment) {
  struct Case {
    const char* name;
    Point2d corner;
    bool continues;
  };
  // The corner is measured against the last anchor (60, 0), each axis by itself and strictly under
  // 5. A corner 4.9 off on both axes lies about 6.9 pixels away and still counts as near.
  const std::vector<Case> cases{
      {"4.9 pixels on both axes", {64.9, -4.9}, true},
      {"exactly 5 on x", {65, -4.9}, false},
      {"exactly 5 on y", {55.1, -5}, false},
  };
  path = kThreeNodes;
  merge.join.index = 1;
  for (const Case& c : cases) {
    // Re-traces the last segment from node 1, turns sharply at the corner.
    const std::vector<Point2d> assembled{{30, 0}, {40, 0}, {50, 0}, c.corner,
                                         {c.corner.x, 15}, {c.corner.x, 25}, {c.corner.x, 35}};
    ASSERT_TRUE(Write(assembled, true)) << c.name;
    SCOPED_TRACE(c.name);
    // Both outcomes hold 10 points. Near the anchor, the old path stays whole and the corner,
    // assembled[3], gives way to (60, 0): 7 + 3. Otherwise only the three points before node 1's
    // anchor are kept and all seven assembled points follow, replacing the old segment from 30 to
    // 60.
    if (c.continues)
      ExpectSamePoints(produced, Concat(kSevenNodePoints, {assembled.begin() + 4, assembled.end()}));
    else
      ExpectSamePoints(produced, Concat({{0, 0}, {10, -1}, {20, 1}}, assembled));
  }
}

TEST_F(WriteOutputTest, TwoNodePathMergedAtNodeZeroGivesTheNewChainAlone) {
  path = {kThreeNodes[0], kThreeNodes[1]};
  // No point precedes node 0's anchor, so nothing of the old path is left in front of the
  // assembled chain.
  merge.join.index = 0;
  const std::vector<Point2d> assembled{{0, 0}, {10, 0}, {20, 0}, {40, 0}};
  ASSERT_TRUE(Write(assembled, true));
  ExpectSamePoints(produced, assembled);
}

TEST_F(WriteOutputTest, MalformedFinalChainLeavesTheResultUntouched) {
  struct Case {
    const char* name;
    PathVector path;
    std::vector<Point2d> assembled;
    bool mergeFlag;
    int joinNodeIndex;
  };
  // Joined at node 1, three old points and these five make 8, which is not 3n + 1. The line is
  // straight at (60, 0), so no corner changes that count.
  const std::vector<Point2d> five{{30, 0}, {40, 0}, {50, 0}, {60, 0}, {70, 0}};
  const std::vector<Case> cases{
      {"merge giving 8 points", kThreeNodes, five, true, 1},
      {"no new segment, no path", {}, {}, false, 0},
      // The old path alone would pass the check, but nothing new was drawn.
      {"no new segment on a path", kThreeNodes, {{60, 0}}, false, 0},
      {"join node outside the path", kThreeNodes, kNewChain, true, 3},
      {"merge without a path", {}, kNewChain, true, 0},
  };
  for (const Case& c : cases) {
    path = c.path;
    merge.join.index = c.joinNodeIndex;
    EXPECT_FALSE(Write(c.assembled, c.mergeFlag)) << c.name;
    SCOPED_TRACE(c.name);
    ExpectSamePoints(produced, kUntouched);
  }
}

TEST_F(WriteOutputTest, SuccessfulSplitAddsThreePointsInTheLastSegment) {
  context.SplitBezier = SplitBezier;
  const std::vector<Point2d> assembled{{0, 0},   {20, 10},  {40, 10}, {60, 0},
                                       {80, -20}, {120, -20}, {160, 0}};
  ASSERT_TRUE(Write(assembled, false));
  ASSERT_EQ(produced.size(), assembled.size() + 3);
  // The last four points are cut into seven that start again at (60, 0), so only the first three
  // of assembled go in front: 3 + 7 = 10. The expected halves come from SplitBezier itself, so
  // this pins where the cut lands in the chain, not its geometry.
  std::vector<Point2d> last(assembled.end() - 4, assembled.end()), halves;
  ASSERT_EQ(SplitBezier(&last, 30.0, 0, CallerHolder(halves)), 1);
  ExpectSamePoints(produced, Concat({assembled.begin(), assembled.begin() + 3}, halves));
}

TEST_F(WriteOutputTest, SplitIsAskedForThirtyPixelsFromTheEnd) {
  path = kThreeNodes;
  ASSERT_TRUE(Write(kNewChain, false));
  ExpectSamePoints(gLog.segment, {{60, 0}, {70, 5}, {80, 5}, {90, 0}});
  EXPECT_EQ(gLog.number, 30.0);
  EXPECT_EQ(gLog.flag, 0);
}

TEST_F(WriteOutputTest, FailedSplitKeepsTheLastSegmentWhole) {
  struct Case {
    const char* name;
    Answer answer;
    std::vector<Point2d> reply;
  };
  // A refusal, an exception and a reply of the wrong length must end alike: the call succeeds with
  // the uncut chain. A cut segment has seven points, so five are rejected.
  const std::vector<Case> cases{{"returns failure", Answer::kFail, {}},
                                {"throws", Answer::kThrow, {}},
                                {"delivers five points", Answer::kReply, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}}};
  for (const Case& c : cases) {
    gLog.answer = c.answer;
    gLog.reply = c.reply;
    ASSERT_TRUE(Write(kNewChain, false)) << c.name;
    SCOPED_TRACE(c.name);
    ExpectSamePoints(produced, kNewChain);
  }
}

TEST_F(WriteOutputTest, ClosingAOneSegmentStrokeSnapsAndSucceeds) {
  context.closePath = 1;
  // A zero-length first handle leaves the opening angle undefined, so the
  // smooth link would be tried on a chain with no middle.
  const std::vector<Point2d> stroke{{0, 0}, {0, 0}, {40, 30}, {3, 2}};
  ASSERT_TRUE(Write(stroke, false));  // split refused: four points closed
  // The end point (3, 2) moves onto the start (0, 0), while the handle before it stays at (40,
  // 30).
  ExpectSamePoints(produced, {{0, 0}, {0, 0}, {40, 30}, {0, 0}});

  context.SplitBezier = SplitBezier;  // the cut makes seven points
  ASSERT_TRUE(Write(stroke, false));
  ASSERT_EQ(produced.size(), 7u);
  // The ends must match exactly, without a tolerance, even after the cut.
  EXPECT_EQ(produced.back().x, produced.front().x);
  EXPECT_EQ(produced.back().y, produced.front().y);
}

}  // namespace
}  // namespace morvend::test
