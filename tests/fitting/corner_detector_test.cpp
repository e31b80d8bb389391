// Corner detection: window settings, arm directions, the corner test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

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

// The arm as first built: every step re-tests all the arm's offsets against
// the new direction. Kept as the reference for the incremental test.
Arm ReferenceArm(const CornerDetector& detector, const std::vector<Point2d>& chain, int32_t i,
                 int32_t side) {
  const int64_t count = int64_t(chain.size());
  const Point2d centre = chain[size_t(i)];
  std::vector<double> ox{chain[size_t(i + side)].x - centre.x};
  std::vector<double> oy{chain[size_t(i + side)].y - centre.y};
  Arm arm{{ox[0], oy[0]}, 1};
  double s1 = ox[0] * ox[0] - oy[0] * oy[0], s2 = 2.0 * ox[0] * oy[0], sx = ox[0], sy = oy[0];
  if (detector.armLimit <= 1) return arm;
  for (int32_t j = 1;; ++j) {
    const int64_t index = int64_t(i) + int64_t(side) * (j + 1);
    if (j >= count || index < 0 || index >= count) break;
    ox.push_back(chain[size_t(index)].x - centre.x);
    oy.push_back(chain[size_t(index)].y - centre.y);
    s1 += ox[j] * ox[j] - oy[j] * oy[j];
    s2 += 2.0 * ox[j] * oy[j];
    sx += ox[j];
    sy += oy[j];
    Point2d u;
    if (!PrincipalDirection(s1, s2, sx, sy, u)) break;
    bool straight = true;
    for (int32_t k = 0; k <= j && straight; ++k)
      straight = !(std::fabs(ox[k] * u.y - oy[k] * u.x) > detector.armTolerance);
    if (!straight) break;
    arm.direction = u;
    arm.length = j + 1;
    if (arm.length >= detector.armLimit) break;
  }
  return arm;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Seeded chains of the kinds the fitter meets: crack routes of unit steps,
// smooth curves with noise, and wild ones with repeated points and jumps.
std::vector<Point2d> RandomChain(uint32_t seed, int32_t count) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<Point2d> chain{{unit(random) * 100, unit(random) * 100}};
  double heading = unit(random) * 6.283;
  const int32_t kind = int32_t(seed % 3);
  while (int32_t(chain.size()) < count) {
    Point2d step{};
    if (kind == 0) {  // crack route: unit steps, turning now and then
      static constexpr Point2d kSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
      if (unit(random) < 0.3) heading += unit(random) < 0.5 ? 1.5708 : -1.5708;
      step = kSteps[size_t(std::lround(heading / 1.5708)) & 3];
    } else if (kind == 1) {  // smooth curve with sensor noise
      heading += (unit(random) - 0.5) * 0.3;
      step = {std::cos(heading) + (unit(random) - 0.5) * 0.4, std::sin(heading) + (unit(random) - 0.5) * 0.4};
    } else {  // repeats, jumps and sharp turns
      const double r = unit(random);
      if (r < 0.1) step = {0, 0};
      else if (r < 0.15) step = {(unit(random) - 0.5) * 40, (unit(random) - 0.5) * 40};
      else step = {unit(random) - 0.5, unit(random) - 0.5};
    }
    chain.push_back({chain.back().x + step.x, chain.back().y + step.y});
  }
  return chain;
}

TEST(CornerDetector, IncrementalArmsMatchTheFullRetestForEveryWindow) {
  FitEpsilon = 1e-7;
  for (uint32_t seed = 1; seed <= 9; ++seed) {
    const std::vector<Point2d> chain = RandomChain(seed, 120 + int32_t(seed) * 20);
    for (const int32_t window : {1, 2, 3, 6, 11, 20, 57, 200, 1000, INT32_MAX}) {
      CornerDetector detector;
      ConfigureCornerDetector(detector, window, chain.size());
      for (int32_t i = 1; i + 1 < int32_t(chain.size()); ++i)
        for (const int32_t side : {-1, +1}) {
          const Arm arm = MeasureArm(detector, chain, i, side);
          const Arm reference = ReferenceArm(detector, chain, i, side);
          ASSERT_EQ(arm.length, reference.length) << seed << " " << window << " " << i << " " << side;
          ASSERT_TRUE(SameBits(arm.direction.x, reference.direction.x) &&
                      SameBits(arm.direction.y, reference.direction.y))
              << seed << " " << window << " " << i << " " << side;
        }
    }
  }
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
