// The sharpness a corner needs: a turn of 0.75 radians passes, anything
// less does not, whether the arms are single offsets or long fitted lines.
#include <gtest/gtest.h>

#include <cmath>

#include "fitting/corner_detector.h"
#include "fitting/fit_process_state.h"
#include "fitting_chains.h"

namespace morvend {
namespace {

// cos 0.75 and sin 0.75 as doubles; their atan2 is 0.75 exactly.
constexpr double kCosThreshold = 0x1.769fec655211fp-1;
constexpr double kSinThreshold = 0x1.5cffc16bf8f0dp-1;

// Straight legs of six unit steps: along +x into the vertex at index 6,
// then along `away`, which turns the path by the angle from +x to `away`.
std::vector<Point2d> BendTowards(Point2d away) { return test::Bend({-6, 0}, {1, 0}, 6, away, 6); }

Point2d TurnedBy(double radians) { return {std::cos(radians), -std::sin(radians)}; }

TEST(CornerThreshold, ATurnOfThreeQuartersOfARadianIsACorner) {
  ASSERT_EQ(std::atan2(kSinThreshold, kCosThreshold), 0.75);  // the exact bend below
  struct Case {
    const char* name;
    int32_t window;  // 1: single-offset arms; 6: arms fitted over six points
    Point2d away;
    bool corner;
  } cases[] = {
      {"exactly 0.75", 1, {kCosThreshold, -kSinThreshold}, true},
      {"0.75 less 1e-9", 1, TurnedBy(0.75 - 1e-9), false},
      {"0.75 plus 1e-9", 1, TurnedBy(0.75 + 1e-9), true},
      {"0.755", 1, TurnedBy(0.755), true},
      {"0.745", 1, TurnedBy(0.745), false},
      {"0.75 less 1e-6, long arms", 6, TurnedBy(0.75 - 1e-6), false},
      {"0.75 plus 1e-6, long arms", 6, TurnedBy(0.75 + 1e-6), true},
      {"0.755, long arms", 6, TurnedBy(0.755), true},
  };
  for (const Case& c : cases) {
    FitEpsilon = 1e-7;
    CornerDetector detector;
    const std::vector<Corner> corners = DetectCorners(detector, BendTowards(c.away), c.window);
    ASSERT_GE(corners.size(), 2u) << c.name;
    std::vector<int32_t> interior;
    for (size_t k = 1; k + 1 < corners.size(); ++k) interior.push_back(corners[k].index);
    EXPECT_EQ(interior, c.corner ? std::vector<int32_t>{6} : std::vector<int32_t>{}) << c.name;
  }
}

}  // namespace
}  // namespace morvend
