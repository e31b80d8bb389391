// Whole calls: a continuing stroke placed by hand a few pixels off the path's
// end still continues the path along the outline, and never back along it.
#include <gtest/gtest.h>

#include <cmath>

#include "support/scenes.h"
#include "support/test_support.h"

namespace morvend {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCx = 160, kCy = 150, kRadius = 90;

Point2d OnCircle(double degrees) {
  return {kCx + kRadius * std::cos(degrees * kPi / 180), kCy + kRadius * std::sin(degrees * kPi / 180)};
}
IntPoint Pixel(Point2d p) { return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; }
double Degrees(Point2d p) { return std::atan2(p.y - kCy, p.x - kCx) * 180 / kPi; }

TEST(Continuation, AStartUpToSixPixelsOffThePathsEndContinuesIt) {
  host::MemoryImage image = test::DrawScene(320, 300, 3, test::Disc(kCx, kCy, kRadius), {170, 150, 120}, {90, 100, 80});
  test::GaussianBlur(image, 1.0);
  test::AddNoise(image, 6, 7);
  test::SmearHarness h(std::move(image), test::ThisTestModuleFolder());

  // The first stroke runs clockwise (in image coordinates) from -120 to -60 degrees.
  PathVector none;
  host::HostResult first;
  ASSERT_EQ(h.Call(test::SmearHarness::Stroke(Pixel(OnCircle(-120)).x, Pixel(OnCircle(-120)).y,
                                              Pixel(OnCircle(-60)).x, Pixel(OnCircle(-60)).y),
                   none, first),
            kMorvendOk);
  first.Commit();
  const std::vector<Point2d> before = first.chain;
  const Point2d pathEnd = before.back();

  // Offsets of the continuation's start from the path's end: out of and into
  // the disc, back along the path, ahead along the outline, and diagonals.
  struct Offset {
    const char* where;
    double dx, dy;
  } offsets[] = {{"on the end", 0, 0},       {"6 px outside", 0, 0},  {"6 px inside", 0, 0},
                 {"6 px back along", 0, 0},  {"6 px ahead", 0, 0},    {"4+4 diagonal", 4, -4},
                 {"-4-4 diagonal", -4, -4}};
  const double a = Degrees(pathEnd) * kPi / 180;
  const Point2d radial{std::cos(a), std::sin(a)}, tangent{-std::sin(a), std::cos(a)};
  offsets[1].dx = 6 * radial.x, offsets[1].dy = 6 * radial.y;
  offsets[2].dx = -6 * radial.x, offsets[2].dy = -6 * radial.y;
  offsets[3].dx = -6 * tangent.x, offsets[3].dy = -6 * tangent.y;
  offsets[4].dx = 6 * tangent.x, offsets[4].dy = 6 * tangent.y;

  for (const Offset& o : offsets) {
    SCOPED_TRACE(o.where);
    const IntPoint start = Pixel({pathEnd.x + o.dx, pathEnd.y + o.dy});
    const IntPoint end = Pixel(OnCircle(-10));
    PathVector path = host::NodesFromChain(before);
    host::HostResult result;
    result.chain = before;
    ASSERT_EQ(h.Call(test::SmearHarness::Stroke(start.x, start.y, end.x, end.y), path, result), kMorvendOk);
    result.Commit();
    const std::vector<Point2d>& after = result.chain;
    ASSERT_GT(after.size(), before.size());
    // The existing path is kept as it was up to its last segment, which the
    // join may rework.
    for (size_t i = 0; i + 3 < before.size(); ++i) {
      EXPECT_DOUBLE_EQ(after[i].x, before[i].x) << i;
      EXPECT_DOUBLE_EQ(after[i].y, before[i].y) << i;
    }
    // The new part hugs the outline, runs forward from the old end and
    // reaches the stroke's end: it neither doubles back over the old path nor
    // leaves a gap at the junction.
    const std::vector<Point2d> newPart(after.begin() + std::ptrdiff_t(before.size()) - 4, after.end());
    double worst = 0, ahead = Degrees(newPart.front());
    for (const Point2d& p : test::SampleChain(newPart, 24)) {
      worst = std::max(worst, std::abs(std::hypot(p.x - kCx, p.y - kCy) - kRadius));
      ahead = std::max(ahead, Degrees(p));
      EXPECT_GT(Degrees(p), ahead - 1.0) << "runs back at " << p.x << ", " << p.y;
    }
    EXPECT_LE(worst, 2.0);
    EXPECT_LE(std::hypot(after.back().x - OnCircle(-10).x, after.back().y - OnCircle(-10).y), 2.5);
    EXPECT_EQ(h.allocator.LeakReport(), "");
  }
}

}  // namespace
}  // namespace morvend
