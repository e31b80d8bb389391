// The detector's passes up to the ridges and thresholds.
#include <gtest/gtest.h>

#include "boundary_strength.h"
#include "gradient.h"
#include "noise.h"
#include "ridges.h"
#include "scenes.h"
#include "smoothing.h"
#include "thresholds.h"

namespace boundary {
namespace {

constexpr int32_t kSide = 64;

std::vector<FloatPlane> Smoothed(const std::vector<uint8_t>& bytes, double sigma) {
  return {GaussianSmooth(FloatPlaneOf(bytes.data(), kSide, kSide), sigma)};
}

// What each pass gives on one plane of `bytes`.
struct Passes {
  std::vector<FloatPlane> smoothed;
  Gradient fine;
  FloatPlane contrast, surround, strength;
};

// Runs the passes in the order their inputs need: contrast and surround both read the fine
// gradient, and the strength needs all three. A test can pass its own tuning to switch one term
// off.
Passes RunPasses(const std::vector<uint8_t>& bytes, const Tuning& tuning = {}) {
  Passes p{Smoothed(bytes, tuning.fineSigma), {}, {}, {}, {}};
  p.fine = ColourGradient(p.smoothed, tuning.fineSigma);
  p.contrast = RegionContrast(p.smoothed, p.fine, tuning);
  p.surround = SurroundEnergy(p.fine, tuning);
  p.strength = BoundaryStrength(p.fine, LocatedContrast(p.fine, p.contrast, tuning), p.surround, tuning);
  return p;
}

float LargestOnRow(const FloatPlane& plane, int32_t y) {
  return *std::max_element(plane.Row(y), plane.Row(y) + plane.width);
}

TEST(Gradient, ASharpStepMeasuresItsContrastAtEveryScale) {
  for (double sigma : {0.0, 1.22, 1.41, 3.0}) {
    const std::vector<uint8_t> step = test::Bytes(kSide, kSide, [](int32_t x, int32_t) { return test::Step(x, 32, 80); });
    // The plain central difference of this step blurred at 3.0 is only about 21 of 80, so reaching
    // 80 depends on handing ColourGradient the same sigma the plane was smoothed with.
    const Gradient g = ColourGradient(Smoothed(step, sigma), sigma);
    EXPECT_NEAR(LargestOnRow(g.magnitude, 32), 80.0f, 0.5f) << "sigma " << sigma;
  }
}

TEST(Gradient, TakesThePlaneWithTheStrongestGradient) {
  const std::vector<uint8_t> weak = test::Bytes(kSide, kSide, [](int32_t x, int32_t) { return test::Step(x, 32, 20); });
  const std::vector<uint8_t> strong = test::Bytes(kSide, kSide, [](int32_t, int32_t y) { return test::Step(y, 32, 60); });
  const Gradient g = ColourGradient({FloatPlaneOf(weak.data(), kSide, kSide), FloatPlaneOf(strong.data(), kSide, kSide)}, 0);
  EXPECT_FLOAT_EQ(g.gx.At(20, 31), 0.0f);  // the strong plane's, across rows
  // Rows 30 and 32 hold 100 and 160, so the difference across row 31 is the full 60; averaging the
  // two planes would give 30.
  EXPECT_NEAR(g.gy.At(20, 31), 60.0f, 1e-4f);
}

TEST(Noise, MeasuresTheNoiseOnShadingAndIgnoresAFewEdges) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 6);
  const int32_t side = 256;
  const std::vector<uint8_t> plane = test::Bytes(side, side, [&](int32_t x, int32_t y) {
    // The highest value before noise is 60 + 76.5 + 51 + 40 = 227.5, more than four standard
    // deviations under 255, so clamping to bytes hardly trims the noise. An edge of 40 levels
    // comes every 32 columns.
    return 60 + 0.3 * x + 0.2 * y + (x % 64 < 32 ? 0 : 40) + noise(random);
  });
  const uint8_t* planes[] = {plane.data()};
  EXPECT_NEAR(EstimateNoise(planes, 1, side, side), 6.0, 0.6);
}

TEST(BoundaryStrength, ABoundaryKeepsItsContrastWhileFineTextureOfTheSameContrastFades) {
  const Passes boundary = RunPasses(test::Bytes(kSide, kSide, [](int32_t x, int32_t) { return test::Step(x, 32, 60); }));
  const Passes texture = RunPasses(test::Bytes(kSide, kSide, [](int32_t x, int32_t y) { return test::Speckle(x, y, 60); }));
  // Both are sharp at the fine scale; only the boundary is at the region scale.
  EXPECT_GT(LargestOnRow(texture.fine.magnitude, 32), 0.5f * LargestOnRow(boundary.fine.magnitude, 32));
  EXPECT_GT(LargestOnRow(boundary.strength, 32), 0.75f * 60);
  EXPECT_LT(LargestOnRow(texture.strength, 32), 0.7f * LargestOnRow(boundary.strength, 32));
}

TEST(BoundaryStrength, TheSurroundWeakensEdgesAmongManyEdgesButNotABoundaryBesideThem) {
  // Speckle on both sides of an edge, and a boundary with speckle on one
  // side only: the quieter side's energy is what counts.
  auto among = [](int32_t x, int32_t y) { return test::Speckle(x, y, 60) + (x < 32 ? 0 : 40); };
  auto beside = [](int32_t x, int32_t y) { return x < 32 ? test::Speckle(x, y, 60) : 200; };
  Tuning without;
  // Weight 0 takes nothing off, which gives each scene its own baseline to be measured against.
  without.surroundWeight = 0;
  // The edge lies on the crack between columns 31 and 32, so both neighbours are summed and it
  // does not matter which one carries the peak.
  auto boundaryStrength = [](const Passes& p) { return p.strength.At(31, 32) + p.strength.At(32, 32); };
  const float suppressed = boundaryStrength(RunPasses(test::Bytes(kSide, kSide, among)));
  const float unsuppressed = boundaryStrength(RunPasses(test::Bytes(kSide, kSide, among), without));
  EXPECT_LT(suppressed, 0.8f * unsuppressed);
  const float lone = boundaryStrength(RunPasses(test::Bytes(kSide, kSide, beside)));
  const float loneUnsuppressed = boundaryStrength(RunPasses(test::Bytes(kSide, kSide, beside), without));
  // Shares are compared, not strengths, because the scenes differ in contrast: 40 in the first, 40
  // or 100 in the second. If the first keeps 0.7, the second must keep more than 0.85.
  EXPECT_GT(lone / loneUnsuppressed, suppressed / unsuppressed + 0.15f);
}

TEST(BoundaryStrength, ASoftBoundaryKeepsMostOfItsStrength) {
  // A ramp 8 px wide: weak at the fine scale, whole at the region scale.
  auto soft = [](int32_t x, int32_t) { return 100 + 60 * std::clamp((x - 28) / 8.0, 0.0, 1.0); };
  const Passes p = RunPasses(test::Bytes(kSide, kSide, soft));
  // The ramp climbs only 7.5 levels per column, yet more than 30 of its 60 must remain.
  EXPECT_GT(LargestOnRow(p.strength, 32), 0.5f * 60);
}

TEST(Ridges, ABlurredStepGivesOnePixelOnEveryRow) {
  // The ramp climbs 15 levels per column from 30 to 34, so its middle is column 32, where the
  // ridge is expected.
  const Passes p = RunPasses(test::Bytes(kSide, kSide, [](int32_t x, int32_t) { return 100 + 60 * std::clamp((x - 30) / 4.0, 0.0, 1.0); }));
  const BytePlane ridges = Ridges(p.strength, p.fine);
  for (int32_t y = 8; y < kSide - 8; ++y) {
    int32_t count = 0, at = -1;
    for (int32_t x = 0; x < kSide; ++x)
      if (ridges.At(x, y)) ++count, at = x;
    EXPECT_EQ(count, 1) << "row " << y;
    EXPECT_NEAR(at, 32, 1) << "row " << y;
  }
}

TEST(Thresholds, AdaptToTheStrongRidgesAboveTheNoiseFloors) {
  FloatPlane strength(100, 1);
  BytePlane ridges(100, 1);
  for (int32_t x = 0; x < 100; ++x) strength.At(x, 0) = float(x), ridges.At(x, 0) = 1;
  Tuning tuning;
  // The low floor of 1 drops strength 0, leaving 1 to 99; index 0.98 * 98 truncates to 96, which
  // holds 97. High is then 9.7 and low 3.88.
  const Thresholds quiet = ChooseThresholds(strength, ridges, 0.0, tuning);
  EXPECT_NEAR(quiet.high, tuning.highShareOfStrong * 97, 0.01);
  EXPECT_NEAR(quiet.low, tuning.lowShareOfHigh * quiet.high, 1e-9);
  // The floors are now 10 and 28.28. The quantile still gives 97, but 9.7 lies under the high
  // floor, which wins; low is 0.4 * 28.28 = 11.31, above its own floor.
  const Thresholds noisy = ChooseThresholds(strength, ridges, 4.0, tuning);
  EXPECT_NEAR(noisy.high, tuning.highFloorGradients * 4, 1e-9);
  EXPECT_NEAR(noisy.low, std::max(tuning.lowFloorGradients * 4, tuning.lowShareOfHigh * noisy.high), 1e-9);
  tuning.relativeThresholds = true;
  const Thresholds relative = ChooseThresholds(strength, ridges, 0.0, tuning);
  EXPECT_NEAR(relative.high, 0.5 * 99, 1e-9);
  EXPECT_NEAR(relative.low, 0.3 * 99, 1e-9);
}

}  // namespace
}  // namespace boundary
