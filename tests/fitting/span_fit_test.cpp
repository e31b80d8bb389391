// Span fits: the knot search, the residual test and the Bezier decomposition,
// through single-piece fits (one span from the first point to the last).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "fitting/fit_curve.h"
#include "fitting_chains.h"

namespace morvend {
namespace {

using test::Arc;
using test::BezierPoint;
using test::Distance;

std::vector<Point2d> FitOneSpan(const std::vector<Point2d>& chain, double tolerance) {
  StageResult<std::vector<Point2d>> fitted = FitCurve(chain, 1, tolerance, 6);
  EXPECT_EQ(fitted.code, kMorvendOk);
  EXPECT_EQ((fitted.value.size() - 1) % 3, 0u);
  return std::move(fitted.value);
}

size_t Segments(const std::vector<Point2d>& output) { return (output.size() - 1) / 3; }

// S, m interior points evenly on the line to E, then E.
std::vector<Point2d> EvenLine(Point2d s, Point2d e, int32_t interior) {
  std::vector<Point2d> chain;
  for (int32_t j = 0; j <= interior + 1; ++j) {
    const double t = double(j) / double(interior + 1);
    chain.push_back({s.x + t * (e.x - s.x), s.y + t * (e.y - s.y)});
  }
  return chain;
}

TEST(SpanFit, TwoInteriorPointsAreInterpolated) {
  const std::vector<Point2d> chain{{0.0, 0.0}, {2.0, 5.0}, {7.0, -3.0}, {9.0, 1.0}};
  const std::vector<Point2d> output = FitOneSpan(chain, 100.0);
  ASSERT_EQ(Segments(output), 1u);
  for (int j = 1; j <= 2; ++j) {
    const Point2d on = BezierPoint(output, 0, j / 3.0);
    EXPECT_NEAR(on.x, chain[size_t(j)].x, 1e-9) << j;
    EXPECT_NEAR(on.y, chain[size_t(j)].y, 1e-9) << j;
  }
}

TEST(SpanFit, EvenPointsOnALineGiveOneStraightSegment) {
  struct Case {
    Point2d s, e;
    int32_t interior;
  } cases[] = {{{0, 0}, {10, 0}, 3}, {{2, 3}, {-40, 17}, 12}, {{5, 5}, {5, 90}, 41}, {{0, 0}, {300, 200}, 140}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<Point2d> output = FitOneSpan(EvenLine(c.s, c.e, c.interior), 1e-6);
    ASSERT_EQ(Segments(output), 1u) << "case " << i;
    const Point2d third{c.s.x + (c.e.x - c.s.x) / 3, c.s.y + (c.e.y - c.s.y) / 3};
    const Point2d twoThirds{c.s.x + 2 * (c.e.x - c.s.x) / 3, c.s.y + 2 * (c.e.y - c.s.y) / 3};
    EXPECT_LT(Distance(output[1], third), 1e-9) << "case " << i;
    EXPECT_LT(Distance(output[2], twoThirds), 1e-9) << "case " << i;
    EXPECT_EQ(output[3].x, c.e.x) << "case " << i;
  }
}

// Interior points j = 1 .. m-2 of a uniform fit with `segments` spans stay
// within the tolerance per axis.
void ExpectTestedPointsWithin(const std::vector<Point2d>& chain, const std::vector<Point2d>& output,
                              double tolerance, size_t caseIndex) {
  const size_t segments = Segments(output);
  const int32_t m = int32_t(chain.size()) - 2;
  for (int32_t j = 1; j <= m - 2; ++j) {
    const double t = double(j + 1) / double(m + 1) * double(segments);
    const size_t segment = std::min(size_t(t), segments - 1);
    const Point2d on = BezierPoint(output, segment, t - double(segment));
    EXPECT_LE(std::fabs(on.x - chain[size_t(j + 1)].x), tolerance + 1e-9) << "case " << caseIndex << " j " << j;
    EXPECT_LE(std::fabs(on.y - chain[size_t(j + 1)].y), tolerance + 1e-9) << "case " << caseIndex << " j " << j;
  }
}

TEST(SpanFit, ArcOfFortyGetsAPowerOfTwoOrTheFallback) {
  const std::vector<Point2d> chain = Arc(42, 30.0, 0.1);  // m = 40, about 235 degrees
  const std::set<size_t> allowed{1, 2, 4, 8, 16, 32, 39};
  std::set<size_t> seen;
  const double tolerances[] = {100.0, 3.0, 1.0, 0.3, 0.05, 0.01, 1e-3, 1e-5, 0.0};
  for (size_t i = 0; i < std::size(tolerances); ++i) {
    const std::vector<Point2d> output = FitOneSpan(chain, tolerances[i]);
    const size_t segments = Segments(output);
    EXPECT_TRUE(allowed.count(segments)) << "case " << i << ": " << segments << " segments";
    if (segments != 39) ExpectTestedPointsWithin(chain, output, tolerances[i], i);
    seen.insert(segments);
  }
  EXPECT_TRUE(seen.count(1) && seen.count(39)) << "the coarsest fit and the fallback both occur";
  EXPECT_GE(seen.size(), 4u) << "the search stops at several knot counts";
}

// A cubic B-spline on `spans` uniform knot spans that lies in no coarser
// spline space: x runs evenly, y is a cubic that sets in at the first inner
// knot 1/spans (at 0 for a single span) and reaches 30 pixels at the end.
Point2d OnSpanSpline(int32_t spans, double t) {
  const double onset = spans == 1 ? 0.0 : 1.0 / spans;
  const double rise = std::max(t - onset, 0.0) / (1.0 - onset);
  return {60.0 * t, 30.0 * rise * rise * rise};
}

TEST(SpanFit, TheCoarsestKnotVectorThatFitsIsChosen) {
  // Sampled at the span's own parameters, the spline is fitted exactly with
  // its own knot count and by no coarser one, so it comes back unchanged.
  const int32_t m = 40;
  for (int32_t spans : {1, 2, 4, 8, 16, 32}) {
    std::vector<Point2d> chain;
    for (int32_t i = 0; i <= m + 1; ++i) chain.push_back(OnSpanSpline(spans, double(i) / (m + 1)));
    const std::vector<Point2d> output = FitOneSpan(chain, 1e-6);
    EXPECT_EQ(Segments(output), size_t(spans)) << spans << " spans";
    if (Segments(output) != size_t(spans)) continue;
    for (int32_t segment = 0; segment < spans; ++segment)
      for (double local : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const Point2d expected = OnSpanSpline(spans, (segment + local) / spans);
        EXPECT_LT(Distance(BezierPoint(output, size_t(segment), local), expected), 1e-6)
            << spans << " spans, segment " << segment << " at " << local;
      }
  }
}

TEST(SpanFit, FallbackInterpolatesEveryInteriorPoint) {
  const std::vector<Point2d> chain = Arc(12, 30.0, 0.3);  // m = 10
  const std::vector<Point2d> output = FitOneSpan(chain, -1.0);  // accepts no fit
  ASSERT_EQ(Segments(output), 9u);
  // Segment joins sit at t_1 .. t_8 (knots), interior points 1 .. 8 are those joins.
  for (size_t j = 1; j <= 8; ++j) EXPECT_LT(Distance(output[3 * j], chain[j + 1]), 1e-9) << j;
  EXPECT_LT(Distance(output.back(), chain.back()), 1e-12);
  // Each join lies on the line between its two neighbouring control points.
  for (size_t j = 1; j <= 8; ++j) {
    const Point2d b = output[3 * j - 1], join = output[3 * j], a = output[3 * j + 1];
    EXPECT_NEAR((join.x - b.x) * (a.y - b.y) - (join.y - b.y) * (a.x - b.x), 0.0, 1e-9) << j;
  }
}

TEST(SpanFit, ResidualAtTheToleranceIsAccepted) {
  // All points at the origin: every right-hand side, control point and
  // residual is exactly 0 (elsewhere rounding would leave a trace).
  const std::vector<Point2d> spot(12, Point2d{0.0, 0.0});
  EXPECT_EQ(Segments(FitOneSpan(spot, 0.0)), 1u);
  EXPECT_EQ(Segments(FitOneSpan(spot, -1e-300)), 9u);  // just below: nothing accepted
}

TEST(SpanFit, OnlyInnerInteriorPointsAreJudged) {
  // m = 20 points on a line, one pushed 6 pixels off it.
  struct Case {
    size_t pushed;  // interior index
    bool oneSegment;
  } cases[] = {{0, true}, {19, true}, {1, false}, {18, false}, {10, false}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<Point2d> chain = EvenLine({0, 0}, {42, 0}, 20);
    chain[cases[i].pushed + 1].y += 6.0;
    const std::vector<Point2d> output = FitOneSpan(chain, 1.0);
    EXPECT_EQ(Segments(output) == 1, cases[i].oneSegment) << "case " << i << ": " << Segments(output);
  }
}

}  // namespace
}  // namespace morvend
