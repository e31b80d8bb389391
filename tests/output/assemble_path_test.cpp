// Path assembly: the fitted chain's first segment re-made at the join node.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "library_doubles.h"
#include "output/assemble_path.h"

namespace morvend::test {
namespace {

// Two cubic segments in seven points: indices 0 to 3 and 3 to 6, sharing the anchor (30, 0).
const std::vector<Point2d> kFitted{{1, 1}, {10, 2}, {20, 2}, {30, 0},
                                   {40, -2}, {50, -2}, {60, 0}};

class AssemblePathTest : public LibraryDoubleTest {
 protected:
  void SetUp() override {
    LibraryDoubleTest::SetUp();
    context.BezierFixed = RecordingFixed;
  }
  SmearContext context;
  MergeResult merge{{}, true, {0, {0, 0}, {5, 0}, false}};  // spliced at the join node
  std::vector<Point2d> assembled;
};

// The stage's chain; it never fails.
std::vector<Point2d> Assemble(const SmearContext& context, const std::vector<Point2d>& fitted,
                              const MergeResult& merge) {
  StageResult<std::vector<Point2d>> result = AssemblePath(context, fitted, merge);
  EXPECT_EQ(result.code, kMorvendOk);
  return std::move(result.value);
}

TEST_F(AssemblePathTest, WithoutMergeTheFittedChainPassesUntouched) {
  assembled = Assemble(context, kFitted, MergeResult{});
  ExpectSamePoints(assembled, kFitted);
  EXPECT_EQ(gLog.calls, 0);
}

TEST_F(AssemblePathTest, MergedChainStartsWithTheLibrarysFirstSegment) {
  gLog.reply = {{0, 0}, {8, 0}, {20, 2}, {30, 0}};
  assembled = Assemble(context, kFitted, merge);
  ASSERT_EQ(gLog.calls, 1);
  ExpectSamePoints(gLog.segment, {kFitted.begin(), kFitted.begin() + 4});
  EXPECT_EQ(gLog.anchor.x, 0);
  EXPECT_EQ(gLog.handle.x, 5);
  EXPECT_EQ(gLog.number, 15.0);
  std::vector<Point2d> expected = gLog.reply;
  expected.insert(expected.end(), kFitted.begin() + 4, kFitted.end());
  ExpectSamePoints(assembled, expected);
}

TEST_F(AssemblePathTest, CornerFlagDecidesTheSmoothArgument) {
  gLog.reply = {{0, 0}, {8, 0}, {20, 2}, {30, 0}};
  for (const auto& [corner, smooth] : {std::pair{true, 0}, {false, 1}}) {
    merge.join.corner = corner;
    assembled = Assemble(context, kFitted, merge);
    EXPECT_EQ(gLog.flag, smooth) << "corner " << corner;
  }
}

TEST_F(AssemblePathTest, AnyLibraryFailureFallsBackToTheFittedChain) {
  struct Case {
    const char* name;
    Answer answer;
    std::vector<Point2d> reply;
    bool present;
  };
  const std::vector<Case> cases{
      {"returns failure", Answer::kFail, {}, true},
      {"throws", Answer::kThrow, {}, true},
      {"delivers no whole segment", Answer::kReply, {{0, 0}, {1, 0}}, true},
      {"delivers nothing", Answer::kReply, {}, true},
      {"export missing", Answer::kReply, {}, false},
  };
  for (const Case& c : cases) {
    gLog.answer = c.answer;
    gLog.reply = c.reply;
    context.BezierFixed = c.present ? RecordingFixed : nullptr;
    assembled = Assemble(context, kFitted, merge);
    SCOPED_TRACE(c.name);
    ExpectSamePoints(assembled, kFitted);
  }
}

TEST_F(AssemblePathTest, ChainWithoutAWholeSegmentIsNotReworked) {
  for (const std::vector<Point2d>& fitted :
       {std::vector<Point2d>{}, std::vector<Point2d>{{1, 1}, {2, 2}, {3, 3}}}) {
    assembled = Assemble(context, fitted, merge);
    ExpectSamePoints(assembled, fitted);
  }
  EXPECT_EQ(gLog.calls, 0);
}

TEST_F(AssemblePathTest, RealLibraryKeepsTheJoinNodeSmooth) {
  SmearContext real = RealLibraryContext();
  assembled = Assemble(real, kFitted, merge);
  ASSERT_EQ(assembled.size(), kFitted.size());
  EXPECT_EQ(assembled[0].x, 0);
  EXPECT_EQ(assembled[0].y, 0);
  EXPECT_GT(assembled[1].x, 0);
  EXPECT_EQ(assembled[1].y, 0);  // along the join handle
  ExpectSamePoints({assembled.begin() + 2, assembled.end()}, {kFitted.begin() + 2, kFitted.end()});
}

}  // namespace
}  // namespace morvend::test
