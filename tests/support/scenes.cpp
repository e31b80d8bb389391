/*
 * Builds synthetic images whose outline is known exactly, and measures how far points lie from
 * such an outline. Disc, Rectangle and Polygon return a predicate, which DrawScene samples to
 * colour the pixels. AddTexture, AddNoise and GaussianBlur then change that image in place, so the
 * order in which a test calls them affects the result. SampleChain turns a Bezier chain into
 * points that the two distance functions can take.
 */
#include "support/scenes.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace morvend::test {

Inside Disc(double cx, double cy, double radius) {
  return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius; };
}

Inside Rectangle(double x0, double y0, double x1, double y1) {
  // Half-open on both axes: the left and top edges belong to the shape, the right and bottom ones
  // do not, so adjoining rectangles never both claim a point.
  return [=](double x, double y) { return x >= x0 && x < x1 && y >= y0 && y < y1; };
}

Inside Polygon(std::vector<Point2d> v) {
  return [v = std::move(v)](double x, double y) {
    bool in = false;
    // j trails i by one vertex and starts at the last, which closes the outline. With no vertices
    // the loop does not run and every point is outside.
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
      // Counts edges crossed by a ray going right. Comparing both ends with the same strict >
      // counts a vertex at the ray's height once, and skips horizontal edges, which would divide
      // by zero.
      if ((v[i].y > y) != (v[j].y > y) &&
          x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
        in = !in;
    }
    return in;
  };
}

host::MemoryImage DrawScene(int32_t width, int32_t height, int32_t channels, const Inside& inside,
                            Colour shape, Colour background, int32_t supersample) {
  host::MemoryImage image(width, height, channels);
  const double step = 1.0 / supersample;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      int32_t hits = 0;
      for (int32_t sy = 0; sy < supersample; ++sy)
        for (int32_t sx = 0; sx < supersample; ++sx)
          hits += inside(x + (sx + 0.5) * step, y + (sy + 0.5) * step) ? 1 : 0;
      // With supersample 4, 4 hits of 16 give 0.25, so shape 200 over background 40 becomes 50 +
      // 30 = 80.
      const double cover = double(hits) / (supersample * supersample);
      for (int32_t c = 0; c < channels; ++c) {
        const int32_t k = channels == 1 ? 0 : c % 3;
        image.At(x, y, c) = uint8_t(std::lround(shape[k] * cover + background[k] * (1 - cover)));
      }
    }
  return image;
}

namespace {
// Clamping comes before the narrowing; a bare cast would wrap 260 round to 4.
uint8_t Clamp(double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); }
}  // namespace

void AddTexture(host::MemoryImage& image, double amplitude, double period) {
  const double k = 2 * M_PI / period;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      // The two wave terms sum to at most 2 in size, so the factor 0.5 keeps t within the
      // amplitude.
      const double t = amplitude * 0.5 * (std::sin(k * x) * std::cos(k * 0.7 * y) +
                                          std::sin(k * 0.37 * (x + y)));
      for (int32_t c = 0; c < image.Channels(); ++c) image.At(x, y, c) = Clamp(image.At(x, y, c) + t);
    }
}

void AddNoise(host::MemoryImage& image, double sigma, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, sigma);
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x)
      for (int32_t c = 0; c < image.Channels(); ++c)
        image.At(x, y, c) = Clamp(image.At(x, y, c) + noise(random));
}

void GaussianBlur(host::MemoryImage& image, double sigma) {
  if (sigma <= 0) return;
  // The kernel is cut off at three sigma: sigma 1 gives radius 3 and 7 weights.
  const int32_t radius = int32_t(std::ceil(3 * sigma));
  std::vector<double> kernel(size_t(2 * radius + 1));
  double sum = 0;
  for (int32_t i = -radius; i <= radius; ++i) sum += kernel[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
  // Weights that sum to 1 leave flat areas at their grey level despite the cut-off tails.
  for (double& k : kernel) k /= sum;
  const int32_t w = image.Width(), h = image.Height();
  // Holds the horizontal pass unrounded, so rounding to bytes happens once, after the vertical
  // pass. Both passes repeat the border pixel beyond the edge.
  std::vector<double> buffer(size_t(w) * size_t(h));
  for (int32_t c = 0; c < image.Channels(); ++c) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        double v = 0;
        for (int32_t i = -radius; i <= radius; ++i)
          v += kernel[size_t(i + radius)] * image.At(std::clamp(x + i, 0, w - 1), y, c);
        buffer[size_t(y) * size_t(w) + size_t(x)] = v;
      }
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        double v = 0;
        for (int32_t i = -radius; i <= radius; ++i)
          v += kernel[size_t(i + radius)] * buffer[size_t(std::clamp(y + i, 0, h - 1)) * size_t(w) + size_t(x)];
        image.At(x, y, c) = Clamp(v);
      }
  }
}

double DistanceToCircle(Point2d p, double cx, double cy, double radius) {
  return std::abs(std::hypot(p.x - cx, p.y - cy) - radius);
}

double DistanceToPolygon(Point2d p, const std::vector<Point2d>& v) {
  double best = INFINITY;
  for (size_t i = 0; i < v.size(); ++i) {
    const Point2d a = v[i], b = v[(i + 1) % v.size()];
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Projects p onto the edge's line; an edge of zero length falls back to its start point. For a
    // (0, 0), b (10, 0) and p (13, 4), t is 1.3, clamped to 1, and the distance is 5.
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
  }
  return best;
}

std::vector<Point2d> SampleChain(const std::vector<Point2d>& chain, int32_t perSegment) {
  std::vector<Point2d> samples;
  if (chain.empty()) return samples;
  samples.push_back(chain[0]);
  // Neighbouring segments share a point, hence the step of 3. Seven points make two segments and,
  // at 32 each, 65 samples; points short of a full segment are ignored.
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    const Point2d p0 = chain[i], p1 = chain[i + 1], p2 = chain[i + 2], p3 = chain[i + 3];
    for (int32_t k = 1; k <= perSegment; ++k) {
      const double t = double(k) / perSegment, s = 1 - t;
      samples.push_back({s * s * s * p0.x + 3 * s * s * t * p1.x + 3 * s * t * t * p2.x + t * t * t * p3.x,
                         s * s * s * p0.y + 3 * s * s * t * p1.y + 3 * s * t * t * p2.y + t * t * t * p3.y});
    }
  }
  return samples;
}

}  // namespace morvend::test
