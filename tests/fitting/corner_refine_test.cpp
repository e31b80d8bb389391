// Corner refinement: arm lines, the bounded move and the spike rule.
#include <gtest/gtest.h>

#include <algorithm>

#include "fitting/corner_detector.h"
#include "fitting/corner_refine.h"
#include "fitting/fit_process_state.h"
#include "fitting_chains.h"

namespace morvend {
namespace {

using test::Bend;
using test::Distance;
using test::UnitAt;

// The single interior corner of `chain`, refined.
Corner RefinedCorner(const std::vector<Point2d>& chain, int32_t window) {
  FitEpsilon = 1e-7;
  CornerDetector detector;
  const std::vector<Corner> corners = DetectCorners(detector, chain, window);
  EXPECT_EQ(corners.size(), 3u);
  if (corners.size() < 3) return {};
  Corner corner = corners[1];
  RefineCorner(detector, chain, corner);
  return corner;
}

Point2d Transformed(Point2d p, int32_t transform) {  // mirror in x, then swap axes
  if (transform & 1) p.x = -p.x;
  if (transform & 2) p = {p.y, p.x};
  return p;
}

TEST(RefineCorner, VertexOnTheSampleStaysPut) {
  for (int32_t transform = 0; transform < 4; ++transform) {
    std::vector<Point2d> chain = Bend({0, 0}, {1, 0}, 12, {0, 1}, 12);
    for (Point2d& p : chain) p = Transformed(p, transform);
    const Corner corner = RefinedCorner(chain, 6);
    EXPECT_EQ(corner.index, 12) << transform;
    EXPECT_LT(Distance(corner.position, chain[12]), 1e-12) << transform;
  }
}

TEST(RefineCorner, MovesAtMostTheClampTowardsAnOffSampleVertex) {
  // A narrow tip (legs 24 degrees apart) at the origin; the corner sample sits
  // on the bisector 2 pixels inside it, the legs begin 2 pixels from the tip.
  const Point2d upper = UnitAt(180.0 - 12.0), lower = UnitAt(180.0 + 12.0);
  std::vector<Point2d> chain;
  for (int32_t j = 14; j >= 2; --j) chain.push_back({j * upper.x, j * upper.y});
  chain.push_back({-2.0, 0.0});
  for (int32_t j = 2; j <= 14; ++j) chain.push_back({j * lower.x, j * lower.y});
  struct Case {
    int32_t window;
    double move;  // min(arm tolerance, 0.7)
  } cases[] = {{6, 0.7}, {3, 0.5}, {12, 0.7}};
  for (const Case& c : cases) {
    const Corner corner = RefinedCorner(chain, c.window);
    ASSERT_EQ(corner.index, 13) << c.window;
    EXPECT_NEAR(Distance(corner.position, chain[13]), c.move, 1e-12) << c.window;
    EXPECT_NEAR(corner.position.y, 0.0, 1e-12) << c.window;
    EXPECT_NEAR(Distance(corner.position, {0, 0}), 2.0 - c.move, 1e-12) << c.window;
  }
}

TEST(RefineCorner, AxisTipsLandAFifthOfAPixelPastTheSample) {
  // An arrowhead whose tip sample has both neighbours in its column, both
  // arms leading to larger x: the tip points to smaller x.
  std::vector<Point2d> arrow;
  for (int32_t j = 10; j >= 1; --j) arrow.push_back({double(j - 1), double(-j)});
  arrow.push_back({0, 0});
  for (int32_t j = 1; j <= 10; ++j) arrow.push_back({double(j - 1), double(j)});
  const Point2d expected[4] = {{-0.2, 0}, {0.2, 0}, {0, -0.2}, {0, 0.2}};
  for (int32_t transform = 0; transform < 4; ++transform) {
    std::vector<Point2d> chain = arrow;
    for (Point2d& p : chain) p = Transformed(p, transform);
    const Corner corner = RefinedCorner(chain, 6);
    EXPECT_EQ(corner.index, 10) << transform;
    EXPECT_EQ(corner.position.x, expected[transform].x) << transform;
    EXPECT_EQ(corner.position.y, expected[transform].y) << transform;
  }
}

// A detector state made by hand: corner k with the given arms and directions.
CornerDetector HandDetector(size_t points, int32_t k, int32_t leftArm, int32_t rightArm,
                            ArmDirections directions, double armTolerance) {
  CornerDetector detector;
  detector.armTolerance = armTolerance;
  detector.directions.assign(points, ArmDirections{});
  detector.turns.assign(points, TurnRecord{});
  detector.directions[size_t(k)] = directions;
  detector.turns[size_t(k)] = {2.0, leftArm, rightArm};
  return detector;
}

TEST(SpikeRule, DecidesOnlyForAxisRunsWithArmsToOneSide) {
  const std::vector<Point2d> column{{0, -1}, {0, 0}, {0, 1}};
  const std::vector<Point2d> row{{-1, 5}, {0, 5}, {1, 5}};
  const std::vector<Point2d> neither{{-1, 0}, {0, 0}, {0, 1}};
  struct Case {
    const std::vector<Point2d>* chain;
    ArmDirections directions;
    bool accepted;
    Point2d position;
  } cases[] = {
      {&column, {0.6, -0.8, 0.6, 0.8}, true, {-0.2, 0}},
      {&column, {-0.6, -0.8, -0.6, 0.8}, true, {0.2, 0}},
      {&column, {0.0, -1.0, 0.6, 0.8}, true, {9, 9}},  // left arm along the run: unchanged
      {&column, {0.6, -0.8, -0.6, 0.8}, false, {9, 9}},
      {&column, {0.6, -0.8, 0.0, 1.0}, false, {9, 9}},
      {&row, {-0.8, 0.6, 0.8, 0.6}, true, {0, 4.8}},
      {&row, {-0.8, -0.6, 0.8, -0.6}, true, {0, 5.2}},
      {&row, {-0.8, 0.6, 0.8, -0.6}, false, {9, 9}},
      {&neither, {0.6, -0.8, 0.6, 0.8}, false, {9, 9}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const CornerDetector detector = HandDetector(3, 1, 1, 1, cases[i].directions, 1.0);
    Point2d candidate{9, 9};
    EXPECT_EQ(SpikeRule(detector, *cases[i].chain, 1, candidate), cases[i].accepted) << "case " << i;
    EXPECT_EQ(candidate.x, cases[i].position.x) << "case " << i;
    EXPECT_EQ(candidate.y, cases[i].position.y) << "case " << i;
  }
}

TEST(RefineCorner, MixedArmsOnAnAxisRunAreClampedAsUsual) {
  // Column run at the corner, left arm towards +x, right arm towards -x; the
  // arm lines cross far away, so the corner moves by exactly the clamp.
  const std::vector<Point2d> chain{{3, -3}, {2, -2}, {1, -2}, {0, -1}, {0, 0}, {0, 1},
                                   {-1, 1}, {-2, 1}, {-3, 1}};
  const CornerDetector detector = HandDetector(chain.size(), 4, 3, 3, {0.6, -0.8, -0.9, 0.3}, 1.0);
  Corner corner{4, chain[4]};
  RefineCorner(detector, chain, corner);
  EXPECT_NEAR(Distance(corner.position, chain[4]), 0.7, 1e-12);
}

TEST(RefineCorner, ParallelArmLinesMeetHalfwayBetweenTheSamplesFeet) {
  // Left arm on y = 0; right arm (0,0), (-1,h), (-2,h), (-3,0) has the line
  // y = h/2: parallel. The candidate is (0, h/4), then clamped.
  struct Case {
    double h;
    double armTolerance;
    double y;
  } cases[] = {{1.0, 1.0, 0.25}, {2.0, 1.0, 0.5}, {2.0, 1.0 / 3.0, 1.0 / 3.0}, {-2.0, 0.5, -0.5}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const double h = cases[i].h;
    const std::vector<Point2d> chain{{-3, 0}, {-2, 0}, {-1, 0}, {0, 0}, {-1, h}, {-2, h}, {-3, 0}};
    const CornerDetector detector =
        HandDetector(chain.size(), 3, 3, 3, {-1, 0, -0.9, 0.1}, cases[i].armTolerance);
    Corner corner{3, chain[3]};
    RefineCorner(detector, chain, corner);
    EXPECT_NEAR(corner.position.x, 0.0, 1e-12) << "case " << i;
    EXPECT_NEAR(corner.position.y, cases[i].y, 1e-12) << "case " << i;
  }
}

TEST(FitArmLine, ShortOrDegenerateArmsGiveTheLineThroughTheirPoints) {
  struct Case {
    std::vector<Point2d> chain;  // corner at index 1
    int32_t rightArm;
    ArmDirections directions;
  } cases[] = {
      {{{0, 0}, {1, 1}, {4, 3}}, 1, {-1, -1, 3, 2}},                  // two points
      {{{0, 0}, {1, 1}, {1, 1}, {1, 1}}, 2, {-1, -1, 0.6, 0.8}},      // all on one spot: along R
      {{{0, 0}, {2, 0}, {3, 3}, {3, -3}}, 2, {-1, 0, 1, 0.5}},        // spread across: along R
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    FitEpsilon = 1e-7;
    const CornerDetector detector = HandDetector(c.chain.size(), 1, 1, c.rightArm, c.directions, 1.0);
    const ArmLine line = FitArmLine(detector, c.chain, 1, +1);
    // The line passes through the arm's centroid ...
    Point2d centroid{0, 0};
    for (int32_t p = 0; p <= c.rightArm; ++p) {
      centroid.x += c.chain[size_t(1 + p)].x / (c.rightArm + 1);
      centroid.y += c.chain[size_t(1 + p)].y / (c.rightArm + 1);
    }
    EXPECT_NEAR(line.a * centroid.x + line.b * centroid.y + line.c, 0.0, 1e-12) << "case " << i;
    // ... along the first arm point's offset for two points, else along R.
    const Point2d along = i == 0 ? Point2d{3, 2} : Point2d{c.directions.rightX, c.directions.rightY};
    EXPECT_NEAR(line.a * along.x + line.b * along.y, 0.0, 1e-12) << "case " << i;
    EXPECT_GT(std::hypot(line.a, line.b), 0.1) << "case " << i;
  }
}

}  // namespace
}  // namespace morvend
