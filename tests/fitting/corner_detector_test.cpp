// Corner detection: window settings, arm directions, the corner test.
#include <gtest/gtest.h>

#include <algorithm>

#include "fitting/corner_detector.h"
#include "fitting/fit_process_state.h"
#include "fitting_chains.h"

namespace morvend {
namespace {

using test::Bend;
using test::UnitAt;

std::vector<int32_t> InteriorCorners(const std::vector<Point2d>& chain, int32_t window,
                                     CornerDetector& detector) {
  FitEpsilon = 1e-7;
  const std::vector<Corner> corners = DetectCorners(detector, chain, window);
  EXPECT_GE(corners.size(), 2u);
  EXPECT_EQ(corners.front().index, 0);
  EXPECT_EQ(corners.back().index, int32_t(chain.size()) - 1);
  std::vector<int32_t> interior;
  for (size_t c = 1; c + 1 < corners.size(); ++c) interior.push_back(corners[c].index);
  return interior;
}

std::vector<int32_t> InteriorCorners(const std::vector<Point2d>& chain, int32_t window) {
  CornerDetector detector;
  return InteriorCorners(chain, window, detector);
}

TEST(CornerDetector, WindowSetsArmsAndSuppression) {
  struct Case {
    int32_t window;
    double armTolerance;
    int32_t radius;
  } cases[] = {{1, 1.0 / 6, 4}, {3, 0.5, 4}, {6, 1.0, 4}, {10, 10.0 / 6, 4},
               {11, 11.0 / 6, 3}, {20, 20.0 / 6, 6}, {37, 37.0 / 6, 11}};
  for (const Case& c : cases) {
    CornerDetector detector;
    ConfigureCornerDetector(detector, c.window, 1000);
    EXPECT_EQ(detector.armLimit, c.window);
    EXPECT_DOUBLE_EQ(detector.armTolerance, c.armTolerance) << c.window;
    EXPECT_EQ(detector.suppressionRadius, c.radius) << c.window;
    EXPECT_GE(detector.offsetX.size(), size_t(std::max(c.window, 10))) << c.window;
  }
  CornerDetector detector;
  ConfigureCornerDetector(detector, 20, 1000);
  EXPECT_NEAR(detector.armTolerance, 3.33, 0.005);
  // Arms are bounded by the chain, and so is the room for their offsets.
  ConfigureCornerDetector(detector, INT32_MAX, 25);
  EXPECT_EQ(detector.armLimit, INT32_MAX);
  EXPECT_LE(detector.offsetX.size(), 25u);
  EXPECT_EQ(detector.suppressionRadius, 644245094);
}

TEST(CornerDetector, StraightArmsPointAlongTheirPoints) {
  const double diagonal = 1.0 / std::sqrt(2.0);
  struct Case {
    Point2d step;  // from the centre towards the arm's points
    int32_t side;
    Point2d direction;
  } cases[] = {
      {{-1, 0}, -1, {-1, 0}}, {{0, -1}, -1, {0, -1}}, {{-1, -1}, -1, {-diagonal, -diagonal}},
      {{1, 0}, +1, {1, 0}},   {{0, 1}, +1, {0, 1}},   {{1, -1}, +1, {diagonal, -diagonal}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Eight points on the arm's side, one on the other.
    std::vector<Point2d> chain;
    for (int32_t j = -8; j <= 8; ++j) chain.push_back({c.side * j * c.step.x, c.side * j * c.step.y});
    CornerDetector detector;
    FitEpsilon = 1e-7;
    ConfigureCornerDetector(detector, 6, chain.size());
    const Arm arm = MeasureArm(detector, chain, 8, c.side);
    EXPECT_EQ(arm.length, 6) << "case " << i;
    EXPECT_NEAR(arm.direction.x, c.direction.x, 1e-12) << "case " << i;
    EXPECT_NEAR(arm.direction.y, c.direction.y, 1e-12) << "case " << i;
  }
}

TEST(CornerDetector, ArmStopsAtTheChainEndAndAtTheFirstStrayPoint) {
  FitEpsilon = 1e-7;
  const std::vector<Point2d> chain = Bend({0, 0}, {1, 0}, 10, {0, 1}, 10);
  CornerDetector detector;
  ConfigureCornerDetector(detector, 6, chain.size());
  // Left of index 2 there are two points: the arm has two, no wrap-around.
  EXPECT_EQ(MeasureArm(detector, chain, 2, -1).length, 2);
  // From index 8 to the right the vertex (10, 0) still fits, (10, 2) does not.
  const Arm arm = MeasureArm(detector, chain, 8, +1);
  EXPECT_GE(arm.length, 2);
  EXPECT_LT(arm.length, 5);
  // One-point arm: the raw offset to the neighbour.
  ConfigureCornerDetector(detector, 1, 3);
  const Arm raw = MeasureArm(detector, std::vector<Point2d>{{0, 0}, {3, 4}, {5, 9}}, 1, +1);
  EXPECT_EQ(raw.length, 1);
  EXPECT_EQ(raw.direction.x, 2.0);
  EXPECT_EQ(raw.direction.y, 5.0);
}

TEST(CornerDetector, SharpBendsAreCorners) {
  struct Case {
    double firstDegrees, secondDegrees;  // leg directions
    int32_t before, after;               // leg lengths in points
    int32_t window;
    std::vector<int32_t> corners;
  } cases[] = {
      {0, 90, 20, 20, 6, {20}},
      {180, 90, 15, 25, 6, {15}},
      {30, -60, 12, 12, 20, {12}},
      {0, 40, 15, 15, 6, {}},    // 0.698 rad: below 0.75
      {0, 45, 15, 15, 6, {15}},  // 0.785 rad
      {0, -45, 15, 15, 6, {15}},
      {0, 40, 15, 15, 3, {}},
      {0, 45, 15, 15, 3, {15}},
      // A bend needs R points on both sides (R = 4 at window 6).
      {0, 90, 3, 20, 6, {}},
      {0, 90, 4, 20, 6, {4}},
      {0, 90, 20, 3, 6, {}},
      {0, 90, 20, 4, 6, {20}},
      {0, 90, 1, 20, 6, {}},
      {0, 90, 5, 5, 20, {}},  // R = 6
      {0, 90, 6, 6, 20, {6}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::vector<Point2d> chain =
        Bend({0, 0}, UnitAt(c.firstDegrees), c.before, UnitAt(c.secondDegrees), c.after);
    EXPECT_EQ(InteriorCorners(chain, c.window), c.corners) << "case " << i;
  }
}

TEST(CornerDetector, OfTwoEqualBendsCloseTogetherTheEarlierWins) {
  // A step: right 15, up 2, right 15; equal turns two points apart.
  std::vector<Point2d> chain = Bend({0, 0}, {1, 0}, 15, {0, 1}, 2);
  for (int32_t j = 1; j <= 15; ++j) chain.push_back({15.0 + j, 2.0});
  CornerDetector detector;
  const std::vector<int32_t> corners = InteriorCorners(chain, 3, detector);
  ASSERT_EQ(corners.size(), 1u);
  EXPECT_EQ(corners[0], 15);
  EXPECT_NEAR(std::fabs(detector.turns[15].turn), std::fabs(detector.turns[17].turn), 1e-12);
}

TEST(CornerDetector, ArmsAreClippedAtNeighbouringCorners) {
  // Legs of 8 points turning by 90 degrees, alternately left and right: with
  // window 20 (tolerance 3.33) an arm reaches past the next vertex.
  std::vector<Point2d> chain{{0, 0}};
  for (int32_t leg = 0; leg < 5; ++leg)
    for (int32_t j = 1; j <= 8; ++j) {
      const Point2d step = UnitAt(leg % 2 ? 90.0 : 0.0);
      chain.push_back({chain.back().x + step.x, chain.back().y + step.y});
    }
  CornerDetector detector;
  const std::vector<int32_t> corners = InteriorCorners(chain, 20, detector);
  ASSERT_EQ(corners, (std::vector<int32_t>{8, 16, 24, 32}));
  bool clipped = false;
  for (size_t c = 0; c < corners.size(); ++c) {
    const int32_t k = corners[c];
    const int32_t previous = c == 0 ? 0 : corners[c - 1];
    const int32_t next = c + 1 == corners.size() ? int32_t(chain.size()) - 1 : corners[c + 1];
    const int32_t left = MeasureArm(detector, chain, k, -1).length;
    const int32_t right = MeasureArm(detector, chain, k, +1).length;
    EXPECT_EQ(detector.turns[size_t(k)].leftArm, std::min(left, k - previous)) << k;
    EXPECT_EQ(detector.turns[size_t(k)].rightArm, std::min(right, next - k)) << k;
    clipped = clipped || left > k - previous || right > next - k;
  }
  EXPECT_TRUE(clipped) << "no arm reached past a neighbouring corner";
}

TEST(CornerDetector, ZeroArmDirectionIsNeverACorner) {
  // A straight diagonal with the point (0, 0) three times: the last copy's
  // left arm has only zero offsets and no direction.
  std::vector<Point2d> chain;
  for (int32_t j = -10; j <= 0; ++j) chain.push_back({double(j), double(j)});
  chain.push_back({0, 0});
  chain.push_back({0, 0});
  for (int32_t j = 1; j <= 10; ++j) chain.push_back({double(j), double(j)});
  CornerDetector detector;
  EXPECT_TRUE(InteriorCorners(chain, 6, detector).empty());
  const ArmDirections& d = detector.directions[12];
  EXPECT_EQ(d.leftX, 0.0);
  EXPECT_EQ(d.leftY, 0.0);
  EXPECT_GT(d.rightX, 0.0);
  EXPECT_EQ(detector.turns[12].turn, 0.0);
  EXPECT_EQ(detector.turns[10].turn, 0.0);  // the first copy: zero right arm

  // Same with the copies in the middle of a window-1 detector (one-point arms
  // everywhere) on a sharp bend: the bend is still found, the copies are not.
  std::vector<Point2d> bend = Bend({0, 0}, {1, 0}, 10, {0, 1}, 10);
  bend.insert(bend.begin() + 5, bend[5]);
  EXPECT_EQ(InteriorCorners(bend, 1), (std::vector<int32_t>{11}));
}

}  // namespace
}  // namespace morvend
