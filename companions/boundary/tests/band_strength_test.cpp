#include <gtest/gtest.h>

#include "boundary_strength.h"
#include "chains.h"
#include "scenes.h"

namespace boundary {
namespace {

// Where an outline crosses a strong edge, suppression takes its strength
// (both sides of the crossing are busy) while its located contrast stays:
// the band then grows across the crossing through the located contrast.
TEST(BandStrength, CarriesAnOutlinesBandAcrossWhereSuppressionCutItsChain) {
  const BytePlane chains = test::MapOf({
      "..................",
      "######......######",
      "..................",
  });
  FloatPlane strength(18, 3), located(18, 3);
  for (int32_t x = 0; x < 18; ++x) {
    located.At(x, 1) = 10;
    strength.At(x, 1) = x >= 6 && x < 12 ? 0.0f : 10.0f;  // suppressed at the crossing
  }
  Tuning tuning;
  const double floor = 2.0;
  ASSERT_GE(tuning.bandContrastShare * 10, floor) << "the located contrast here reaches the band's floor";
  const BytePlane across = WidenAlongStrength(chains, BandStrength(strength, located, tuning), 3, floor, 0.0);
  const BytePlane cut = WidenAlongStrength(chains, strength, 3, floor, 0.0);
  for (int32_t x = 6; x < 12; ++x) EXPECT_TRUE(across.At(x, 1)) << x;
  EXPECT_FALSE(cut.At(9, 1)) << "without the located contrast the gap stays";
  tuning.bandContrastShare = 0;
  EXPECT_FALSE(WidenAlongStrength(chains, BandStrength(strength, located, tuning), 3, floor, 0.0).At(9, 1));
}

}  // namespace
}  // namespace boundary
