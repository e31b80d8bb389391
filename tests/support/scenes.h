// Test scenes with known outlines: shapes drawn antialiased (by
// supersampling) over a background, with optional texture, noise and blur.
// Coordinates are continuous: pixel (x, y) covers the unit square with its
// top-left corner at (x, y).
#ifndef MORVEND_TESTS_SCENES_H
#define MORVEND_TESTS_SCENES_H

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::test {

using Colour = std::array<uint8_t, 3>;
using Inside = std::function<bool(double x, double y)>;

Inside Disc(double cx, double cy, double radius);
Inside Rectangle(double x0, double y0, double x1, double y1);
Inside Polygon(std::vector<Point2d> vertices);  // even-odd rule

// `channels` 1 takes the first component of the colours; 2 and 4 and more
// repeat the red, green, blue components cyclically.
host::MemoryImage DrawScene(int32_t width, int32_t height, int32_t channels, const Inside& inside,
                            Colour shape, Colour background, int32_t supersample = 4);

// A smooth pattern of amplitude `amplitude` grey levels and period `period`.
void AddTexture(host::MemoryImage& image, double amplitude, double period);
void AddNoise(host::MemoryImage& image, double sigma, uint32_t seed);
void GaussianBlur(host::MemoryImage& image, double sigma);

// Distances from a point to known outlines.
double DistanceToCircle(Point2d p, double cx, double cy, double radius);
double DistanceToPolygon(Point2d p, const std::vector<Point2d>& vertices);  // closed outline

// Points along a cubic Bezier chain (3k + 1 points), `perSegment` per segment.
std::vector<Point2d> SampleChain(const std::vector<Point2d>& chain, int32_t perSegment = 32);

}  // namespace morvend::test

#endif
