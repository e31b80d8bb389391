// The response planes peaked across each edge.
#include <gtest/gtest.h>

#include <cmath>

#include "boundary_detector.h"
#include "crack_peaks.h"
#include "scenes.h"
#include "smoothing.h"

namespace boundary {
namespace {

constexpr int32_t kSide = 32;

// A horizontal step of 80 grey levels between rows 15 and 16, blurred over
// a few pixels as a photograph's edge is.
std::vector<uint8_t> SoftStep() {
  return test::Bytes(kSide, kSide, [](int32_t, int32_t y) { return 100 + 80 / (1 + std::exp(-(y - 15.5) / 1.2)); });
}

// Responses as a saturated scale leaves them: every crack of the band round
// the step reads the same, 250 across it, nothing along it.
ResponsePlanes SaturatedBand() {
  ResponsePlanes r{BytePlane(kSide, kSide), BytePlane(kSide, kSide)};
  for (int32_t y = 12; y <= 20; ++y)
    for (int32_t x = 0; x < kSide; ++x) r.a.At(x, y) = 250;
  return r;
}

TEST(PeakAcrossCracks, TheCrackOnTheEdgeKeepsItsResponseAndTheCracksBesideItFall) {
  const std::vector<uint8_t> bytes = SoftStep();
  const std::vector<FloatPlane> smoothed{GaussianSmooth(FloatPlaneOf(bytes.data(), kSide, kSide), 1.22)};
  const ResponsePlanes out = PeakAcrossCracks(SaturatedBand(), smoothed, 1.0, 2);
  for (int32_t x = 0; x < kSide; ++x) {
    // Row 16's top crack lies on the step.
    EXPECT_EQ(out.a.At(x, 16), 250);
    EXPECT_LT(out.a.At(x, 15), out.a.At(x, 16));
    EXPECT_LT(out.a.At(x, 17), out.a.At(x, 16));
    EXPECT_LT(out.a.At(x, 14), out.a.At(x, 15));
    EXPECT_LT(out.a.At(x, 18), out.a.At(x, 17));
    EXPECT_EQ(out.b.At(x, 16), 0);
  }
}

TEST(PeakAcrossCracks, AnOpenCrackStaysOpenAndAClosedOneClosed) {
  const std::vector<uint8_t> bytes = SoftStep();
  const std::vector<FloatPlane> smoothed{GaussianSmooth(FloatPlaneOf(bytes.data(), kSide, kSide), 1.22)};
  ResponsePlanes in = SaturatedBand();
  in.a.At(3, 2) = 1;  // far from the step, its difference next to nothing
  const ResponsePlanes out = PeakAcrossCracks(in, smoothed, 1.0, 2);
  EXPECT_EQ(out.a.At(3, 2), 1);
  EXPECT_EQ(out.a.At(4, 2), 0);
  EXPECT_EQ(out.b.At(3, 2), 0);
}

// The whole detector on the soft step: the crack on it reads highest in its
// column, so that the path keeps to it rather than to any row of the band.
TEST(PeakAcrossCracks, TheDetectorsResponsesPeakOnASoftEdge) {
  const std::vector<uint8_t> bytes = SoftStep();
  const uint8_t* planes[] = {bytes.data()};
  const DetectorOutput out = Detect(planes, 1, kSide, kSide, Tuning{});
  for (int32_t x = 4; x < kSide - 4; ++x) {
    EXPECT_GT(out.responses.a.At(x, 16), out.responses.a.At(x, 15) + 10) << x;
    EXPECT_GT(out.responses.a.At(x, 16), out.responses.a.At(x, 17) + 10) << x;
  }
}

}  // namespace
}  // namespace boundary
