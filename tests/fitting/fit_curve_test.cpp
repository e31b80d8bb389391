// The driver: corner list, span loop, output chain and the span capacity.
#include <gtest/gtest.h>

#include "fitting/fit_curve.h"
#include "fitting/fit_process_state.h"
#include "fitting_chains.h"

namespace morvend {
namespace {

using test::Arc;
using test::Bend;

void ExpectPoint(Point2d actual, Point2d expected, const char* what, double tolerance = 1e-12) {
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
}

// The chain, asserting that a fit succeeded.
std::vector<Point2d> Fit(const std::vector<Point2d>& chain, uint8_t singlePiece, double tolerance,
                         int32_t window) {
  StageResult<std::vector<Point2d>> fitted = FitCurve(chain, singlePiece, tolerance, window);
  EXPECT_EQ(fitted.code, kMorvendOk);
  return std::move(fitted.value);
}

TEST(FitCurve, EmptyChainOrNoWindowFitsNothing) {
  struct Case {
    size_t points;
    uint8_t singlePiece;
    int32_t window;
  } cases[] = {{0, 0, 6}, {0, 1, 6}, {0, 0, 0}, {30, 0, 0}, {30, 0, -3}, {2, 0, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<Point2d> chain = Arc(int32_t(cases[i].points), 20.0, 0.05);
    const StageResult<std::vector<Point2d>> fitted =
        FitCurve(chain, cases[i].singlePiece, 2.0, cases[i].window);
    EXPECT_EQ(fitted.code, kMorvendFailure) << "case " << i;
    EXPECT_TRUE(fitted.value.empty()) << "case " << i;
  }
}

TEST(FitCurve, ShortChainsGiveOneSegment) {
  const Point2d p{3.0, -2.0}, q{9.0, 4.0}, r{12.0, -5.0};
  struct Case {
    std::vector<Point2d> chain;
    uint8_t singlePiece;
    std::vector<Point2d> expected;
  } cases[] = {
      {{p}, 0, {p, p, p, p}},
      {{p}, 1, {p, p, p, p}},
      {{p, q}, 0, {p, {5.0, 0.0}, {7.0, 2.0}, q}},  // thirds of the line
      {{p, q}, 1, {p, {5.0, 0.0}, {7.0, 2.0}, q}},
      // Three points, one span: controls two thirds of the way to the middle.
      {{p, q, r}, 1, {p, {7.0, 2.0}, {10.0, 1.0}, r}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const std::vector<Point2d> output = Fit(cases[i].chain, cases[i].singlePiece, 1.0, 6);
    ASSERT_EQ(output.size(), cases[i].expected.size()) << "case " << i;
    for (size_t k = 0; k < output.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "case " << i << " point " << k);
      ExpectPoint(output[k], cases[i].expected[k], "");
    }
  }
}

TEST(FitCurve, CornersCutTheChainIntoSpans) {
  // An L with long legs: two spans meeting at the bend, each one straight segment.
  const std::vector<Point2d> chain = Bend({0.0, 0.0}, {1.0, 0.0}, 20, {0.0, 1.0}, 20);
  const std::vector<Point2d> output = Fit(chain, 0, 0.5, 6);
  ASSERT_EQ(output.size(), 7u);
  ExpectPoint(output[0], chain.front(), "start");
  ExpectPoint(output[3], {20.0, 0.0}, "corner");  // vertex on the sample: stays put
  ExpectPoint(output[6], chain.back(), "end");
  ExpectPoint(output[1], {20.0 / 3.0, 0.0}, "straight first span", 1e-9);

  // The same chain as a single piece is one curved span that cuts the corner.
  const std::vector<Point2d> single = Fit(chain, 1, 0.5, 6);
  EXPECT_GT(single.size(), 4u);
  EXPECT_EQ((single.size() - 1) % 3, 0u);
}

TEST(FitCurve, HugeWindowFindsNoCornerAndAllocatesLittle) {
  // The suppression radius exceeds the chain: one span, as a single piece.
  const std::vector<Point2d> chain = Bend({0, 0}, {1, 0}, 15, {0, 1}, 15);
  const std::vector<Point2d> huge = Fit(chain, 0, 0.5, INT32_MAX);
  const std::vector<Point2d> single = Fit(chain, 1, 0.5, 6);
  ASSERT_EQ(huge.size(), single.size());
  for (size_t k = 0; k < huge.size(); ++k) EXPECT_EQ(huge[k].x, single[k].x) << k;
}

TEST(FitCurve, LongSpanRaisesTheCapacityAndRepeats) {
  const int32_t before = SpanCapacity;
  const int32_t interior = before + 30;
  const std::vector<Point2d> chain = Arc(interior + 2, 60.0, 0.02);
  const std::vector<Point2d> first = Fit(chain, 1, 0.3, 6);
  EXPECT_EQ(SpanCapacity, interior);
  const std::vector<Point2d> second = Fit(chain, 1, 0.3, 6);
  EXPECT_EQ(SpanCapacity, interior);  // never shrinks, no further growth needed
  ASSERT_EQ(first.size(), second.size());
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_EQ(first[k].x, second[k].x) << k;
    EXPECT_EQ(first[k].y, second[k].y) << k;
  }
  EXPECT_DOUBLE_EQ(FitEpsilon, 1e-7);
  // A shorter span afterwards leaves the capacity where it is.
  Fit(Arc(10, 60.0, 0.02), 1, 0.3, 6);
  EXPECT_EQ(SpanCapacity, interior);
}

}  // namespace
}  // namespace morvend
