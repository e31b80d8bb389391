// Pieces shared by the accuracy harnesses: shapes with known outlines,
// strokes along an outline, distances and coverage of a traced path, and
// the live-wire tool of OpenCV as the peer on the same strokes.
#ifndef MORVEND_BENCH_ACCURACY_SUPPORT_H
#define MORVEND_BENCH_ACCURACY_SUPPORT_H

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "morvend.h"
#include "reference_host.h"
#include "support/scenes.h"

namespace morvend::bench {

constexpr double kPi = 3.14159265358979323846;

// A shape: its inside test and its outline as a dense closed polyline.
struct Shape {
  const char* name;
  bool smooth;  // no corners: anchors per 100 px mean something
  test::Inside inside;
  std::vector<Point2d> outline;
};

// Where a shape lies: its centre, its size against the shape's own (sized
// for a 512 x 512 scene) and a turn about its centre, in radians.
struct Placement {
  double cx = 0, cy = 0, scale = 1, angle = 0;
};

// The shapes of the accuracy scenes, centred on (c, c) and sized for a
// 512 x 512 scene.
Shape DiscShape(double c);
Shape EllipseShape(double c);
Shape RoundedRectangleShape(double c);
Shape StarShape(double c);
Shape BlobShape(double c);
// The same shapes placed anywhere (the disc and the rounded rectangle are
// only drawn centred), and two with concave and thin parts: a round body
// with two square notches and a V cut into it, and a round body with three
// thin straight arms (10, 16 and 22 px wide).
Shape EllipseShape(const Placement& at);
Shape StarShape(const Placement& at);
Shape BlobShape(const Placement& at);
Shape NotchedShape(const Placement& at);
Shape ArmsShape(const Placement& at);

double OutlineLength(const std::vector<Point2d>& outline);
// The outline point at arc length s (taken modulo the length `total`).
Point2d AtLength(const std::vector<Point2d>& outline, double s, double total);
// The outline resampled at `spacing` pixels or closer.
std::vector<Point2d> Densified(const std::vector<Point2d>& outline, double spacing);

// Points along a Bezier chain (3k + 1 points), about two per pixel.
std::vector<Point2d> DenseSamples(const std::vector<Point2d>& chain);

// The share of `outlineSamples` within `radius` of some point of `path`.
double Coverage(const std::vector<Point2d>& outlineSamples, const std::vector<Point2d>& path, double radius);

// Distances of a traced path from the true outline, and the call counts.
struct Stats {
  std::vector<double> distances;
  int32_t strokes = 0, successes = 0;
  double covered = 0, outlineSamples = 0;  // coverage summed over laps
  double anchors = 0, length = 0, milliseconds = 0;
  void Add(const Stats& o);
  double SuccessPercent() const;
  double Mean() const;
  double Quantile(double q);
  double CoverageShare() const;
};

// Jittered by up to `radius` pixels in a random direction, rounded to a pixel.
template <typename Random>
IntPoint Jittered(Point2d p, double radius, Random& random) {
  std::uniform_real_distribution<double> angle(0, 2 * kPi), r(0, radius);
  const double a = angle(random), d = r(random);
  return IntPoint{int32_t(std::lround(p.x + d * std::cos(a))), int32_t(std::lround(p.y + d * std::sin(a)))};
}

#ifdef MORVEND_WITH_OPENCV
// The peer's trace of one stroke on `image` (three channels), in image
// coordinates at pixel centres, from the start towards the end; empty when
// the tool finds no contour. The peer sees the same ROI as the library.
std::vector<Point2d> PeerTrace(host::MemoryImage& image, IntPoint start, IntPoint end);
#endif

// A 24-bit BMP of a three-channel image, for the morvend tool.
void WriteBmp(const std::string& path, host::MemoryImage& image);

}  // namespace morvend::bench

#endif
