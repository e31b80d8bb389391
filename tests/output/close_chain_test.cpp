// Closing the path: a snap of the last anchor, or a smooth link spliced in.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library_doubles.h"
#include "output/close_chain.h"

namespace morvend::test {
namespace {

// A ten-point chain (three segments) from (0, 0) around to near (0, 0); its
// first handle and the last segment's first handle are given by the test.
std::vector<Point2d> TenPoints(Point2d firstHandle, Point2d lastFirstHandle) {
  return {{0, 0},  firstHandle, {40, 10}, {50, 30}, {55, 45}, {40, 60},
          {20, 60}, lastFirstHandle, {-8, 4}, {-2, 1}};
}

// Two segments sharing (-1, 0), the new closing point. The outer ends (50, 30) and (20, 60) equal
// points 3 and 6 of TenPoints, where the untouched middle segment attaches.
const std::vector<Point2d> kReply{{50, 30}, {45, 15}, {5, -3}, {-1, 0},
                                  {-7, 3},  {-8, 20}, {20, 60}};

class CloseChainTest : public LibraryDoubleTest {
 protected:
  void SetUp() override {
    LibraryDoubleTest::SetUp();
    context.BezierSmoothLink2 = RecordingLink;
    gLog.reply = kReply;
  }
  SmearContext context;
};

// The expected result of a snap: the last anchor moves onto the first, and the handles stay where
// they were.
std::vector<Point2d> Snapped(std::vector<Point2d> chain) {
  chain.back() = chain.front();
  return chain;
}

TEST_F(CloseChainTest, OpeningTestSnapsOnlyBelow135Degrees) {
  struct Case {
    const char* name;
    Point2d firstHandle, lastFirstHandle;
    bool linked;
  };
  const std::vector<Case> cases{
      {"90 degrees", {10, 0}, {0, 10}, false},
      // Just below 3π/4, where a smaller opening angle would already link.
      {"about 129.8 degrees", {1, 0}, {-5, 6}, false},
      {"about 134.0 degrees", {1, 0}, {-29, 30}, false},
      {"exactly 135 degrees", {1, 0}, {-1, 1}, true},
      {"about 136.0 degrees", {1, 0}, {-30, 29}, true},
      {"zero-length first handle", {0, 0}, {-10, 5}, true},
      // Both ends leave the same way: a cusp, however the cosine rounds.
      {"same direction, exact cosine", {-1, -1}, {-3, -3}, false},
      {"same direction, cosine rounded above 1", {-25, -20.75}, {-100, -83}, false},
  };
  for (const Case& c : cases) {
    gLog.calls = 0;
    std::vector<Point2d> chain = TenPoints(c.firstHandle, c.lastFirstHandle);
    const std::vector<Point2d> before = chain;
    CloseChain(context, chain);
    EXPECT_EQ(gLog.calls, c.linked ? 1 : 0) << c.name;
    if (!c.linked) {
      SCOPED_TRACE(c.name);
      ExpectSamePoints(chain, Snapped(before));
    }
  }
}

TEST_F(CloseChainTest, LinkReplacesTheFirstAndLastSegments) {
  std::vector<Point2d> chain = TenPoints({10, 0}, {-10, 5});
  const std::vector<Point2d> before = chain;
  CloseChain(context, chain);
  // Both segments are passed reversed: the first ends at the chain's start, and the last begins at
  // the chain's end. The link can then run from point 3 through the closing point to point 6.
  ExpectSamePoints(gLog.segment, {before[3], before[2], before[1], before[0]});
  ExpectSamePoints(gLog.other, {before[9], before[8], before[7], before[6]});
  EXPECT_EQ(gLog.number, 2.0);
  const std::vector<Point2d>& L = kReply;
  // The link runs against the chain's direction, so each half is put back reversed. L[3] becomes
  // both the first and the last point, which closes the path, and points 4 and 5 of the middle
  // segment stay: 4 + 2 + 4 = 10 points.
  ExpectSamePoints(chain, {L[3], L[2], L[1], L[0], before[4], before[5], L[6], L[5], L[4], L[3]});
}

// The handles (10, 0) and (-10, 5) are about 153 degrees apart, so a link is attempted each time.
// Six points are one short of two segments, and nothing of such a reply may reach the chain.
TEST_F(CloseChainTest, FailedLinkSnaps) {
  struct Case {
    const char* name;
    Answer answer;
    std::vector<Point2d> reply;
  };
  const std::vector<Case> cases{
      {"returns failure", Answer::kFail, {}},
      {"throws", Answer::kThrow, {}},
      {"delivers six points", Answer::kReply, {kReply.begin(), kReply.end() - 1}},
      {"delivers nothing", Answer::kReply, {}},
  };
  for (const Case& c : cases) {
    gLog.answer = c.answer;
    gLog.reply = c.reply;
    std::vector<Point2d> chain = TenPoints({10, 0}, {-10, 5});
    const std::vector<Point2d> before = chain;
    CloseChain(context, chain);
    SCOPED_TRACE(c.name);
    ExpectSamePoints(chain, Snapped(before));
  }
}

// One segment is both first and last, and two leave none between them to keep. Their handles would
// otherwise qualify: the first chain's opening handle has no length, and the second's vectors (10,
// 0) and (-20, 10) are about 153 degrees apart.
TEST_F(CloseChainTest, ChainsWithoutAMiddleSnapEvenAtAWideAngle) {
  context = RealLibraryContext();
  const std::vector<std::vector<Point2d>> chains{
      {{0, 0}, {0, 0}, {40, 30}, {3, 2}},
      {{0, 0}, {10, 0}, {20, 20}, {0, 30}, {-20, 10}, {-10, 2}, {-1, 1}},
  };
  for (const std::vector<Point2d>& before : chains) {
    std::vector<Point2d> chain = before;
    CloseChain(context, chain);
    SCOPED_TRACE(before.size());
    ExpectSamePoints(chain, Snapped(before));
  }
}

TEST_F(CloseChainTest, RealLinkClosesTheChainSmoothly) {
  context = RealLibraryContext();
  std::vector<Point2d> chain = TenPoints({10, 0}, {-10, 5});
  const std::vector<Point2d> before = chain;
  CloseChain(context, chain);
  ASSERT_EQ(chain.size(), 10u);
  EXPECT_EQ(chain.front().x, chain.back().x);
  EXPECT_EQ(chain.front().y, chain.back().y);
  EXPECT_DOUBLE_EQ(chain.front().x, -1.0);  // midway between (0, 0) and (-2, 1)
  EXPECT_DOUBLE_EQ(chain.front().y, 0.5);
  const Point2d leaving{chain[1].x - chain[0].x, chain[1].y - chain[0].y};
  const Point2d arriving{chain[9].x - chain[8].x, chain[9].y - chain[8].y};
  EXPECT_NEAR(leaving.x * arriving.y - leaving.y * arriving.x, 0, 1e-9);
  // A zero cross product also fits opposite directions, which would be a cusp. The positive dot
  // product rules that out.
  EXPECT_GT(leaving.x * arriving.x + leaving.y * arriving.y, 0);
  // Only the two end anchors and the handles next to them may move.
  ExpectSamePoints({chain.begin() + 2, chain.end() - 2}, {before.begin() + 2, before.end() - 2});
}

}  // namespace
}  // namespace morvend::test
