/*
 * Builds shapes with a known boundary and measures traced paths against it. A shape's inside test
 * and its closed polygon come from the same geometry, and Placed moves both by one placement, so
 * the two stay in step. The polygons do not repeat their first point, so the functions that walk
 * an outline wrap from the last point to the first. Stats keeps raw distances and sums, and works
 * out means and shares only when asked, so that runs can be merged first.
 */
#include "accuracy_support.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <unordered_map>

#include "entry/smear_context.h"

#ifdef MORVEND_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#endif

namespace morvend::bench {
namespace {

std::vector<Point2d> Polar(const std::function<Point2d(double)>& at, int32_t n = 2400) {
  std::vector<Point2d> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(at(2 * kPi * i / n));
  return out;
}

// The outline of a shape star-shaped about its centre, at 2400 even angles
// and at `corners` (angles in [0, 2 pi) where the radius has a kink), so
// that the polygon holds the corners exactly.
std::vector<Point2d> RadialOutline(const std::function<double(double)>& radius, std::vector<double> corners) {
  for (int32_t i = 0; i < 2400; ++i) corners.push_back(2 * kPi * i / 2400);
  // The even angles were appended after the corners; without sorting, the polygon would jump back
  // and forth instead of going round once.
  std::sort(corners.begin(), corners.end());
  std::vector<Point2d> out;
  for (double t : corners) out.push_back({radius(t) * std::cos(t), radius(t) * std::sin(t)});
  return out;
}

test::Inside RadialInside(const std::function<double(double)>& radius) {
  // The radius function is captured by copy, because the returned test outlives the caller's local
  // lambda.
  return [=](double x, double y) {
    double t = std::atan2(y, x);
    // atan2 gives (-pi, pi]; the shift hands `radius` angles from 0 up to 2 pi, the range the
    // outline is sampled in.
    if (t < 0) t += 2 * kPi;
    return std::hypot(x, y) < radius(t);
  };
}

// An angle's offset from `axis`, in (-pi, pi].
double AngleFrom(double t, double axis) {
  // fmod leaves a value within (-2 pi, 2 pi), so one turn either way is enough. With t = 0.1 and
  // axis = 6.2, d is -6.1 and becomes about 0.18.
  double d = std::fmod(t - axis, 2 * kPi);
  if (d > kPi) d -= 2 * kPi;
  if (d <= -kPi) d += 2 * kPi;
  return d;
}

// A shape described about its own centre, laid at `at`.
Shape Placed(const char* name, bool smooth, const test::Inside& local, const std::vector<Point2d>& outline,
             const Placement& at) {
  const double c = std::cos(at.angle), s = std::sin(at.angle);
  Shape shape{name, smooth,
              [=](double x, double y) {
                const double dx = x - at.cx, dy = y - at.cy;
                // Undoes the placement: shift to the centre, turn by -angle, then divide by the
                // scale, which must not be zero. `local` so sees the shape's own coordinates.
                return local((dx * c + dy * s) / at.scale, (-dx * s + dy * c) / at.scale);
              },
              {}};
  // The forward transform, scale then turn then shift. It must stay the exact inverse of the
  // inside test above, or distances would be measured from an outline the shape does not have.
  for (const Point2d& p : outline)
    shape.outline.push_back({at.cx + at.scale * (p.x * c - p.y * s), at.cy + at.scale * (p.x * s + p.y * c)});
  return shape;
}

}  // namespace

Shape DiscShape(double c) {
  return {"disc", true, test::Disc(c, c, 150),
          Polar([&](double t) { return Point2d{c + 150 * std::cos(t), c + 150 * std::sin(t)}; })};
}

Shape EllipseShape(double c) { return EllipseShape(Placement{c, c, 1, 0.35}); }

Shape EllipseShape(const Placement& at) {
  // The semi-axes are 190 and 110. The outline's t is the ellipse's parameter, not the polar
  // angle, so its points lie on the curve but not at even angles.
  return Placed("ellipse", true,
                [](double u, double v) { return (u / 190) * (u / 190) + (v / 110) * (v / 110) < 1; },
                Polar([](double t) { return Point2d{190 * std::cos(t), 110 * std::sin(t)}; }), at);
}

// 300 x 220, corner radius 30.
Shape RoundedRectangleShape(double c) {
  const double hx = 150, hy = 110, rr = 30;
  auto inside = [=](double x, double y) {
    // How far the point lies beyond the inner 240 x 160 box, zero within it. At offset (140, 100)
    // both are 20 and 800 < 900 is inside; at (145, 105) both are 25 and 1250 is outside.
    const double dx = std::max(std::abs(x - c) - (hx - rr), 0.0), dy = std::max(std::abs(y - c) - (hy - rr), 0.0);
    return std::abs(x - c) < hx && std::abs(y - c) < hy && dx * dx + dy * dy < rr * rr;
  };
  std::vector<Point2d> outline;
  // Signs of the corner in x and y, then the angle its arc starts at. In this order each arc ends
  // where a straight side begins, so joining the arcs' points draws the sides too.
  const double corners[4][3] = {{1, 1, 0}, {-1, 1, 0.5 * kPi}, {-1, -1, kPi}, {1, -1, 1.5 * kPi}};
  for (const auto& k : corners) {
    for (int32_t i = 0; i <= 90; ++i) {
      const double a = k[2] + 0.5 * kPi * i / 90;
      outline.push_back({c + k[0] * (hx - rr) + rr * std::cos(a), c + k[1] * (hy - rr) + rr * std::sin(a)});
    }
  }
  return {"rounded rectangle", true, inside, outline};
}

Shape StarShape(double c) { return StarShape(Placement{c, c, 1, 0}); }

Shape StarShape(const Placement& at) {
  std::vector<Point2d> star;
  for (int32_t i = 0; i < 10; ++i) {
    // Even points are tips at radius 190, odd ones the inner corners at 85, starting with a tip
    // towards negative y.
    const double a = -0.5 * kPi + i * kPi / 5, r = i % 2 ? 85 : 190;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  // The edges are straight, so the ten vertices describe the outline exactly; Densified gives
  // closer points where they are needed.
  return Placed("star", false, test::Polygon(star), star, at);
}

Shape BlobShape(double c) { return BlobShape(Placement{c, c, 1, 0}); }

Shape BlobShape(const Placement& at) {
  // The waves add up to at most 0.24, so the radius stays between 114 and 186. Whole multiples of
  // t make the curve close at 2 pi.
  auto radius = [](double t) {
    return 150 * (1 + 0.12 * std::sin(3 * t) + 0.07 * std::cos(5 * t) + 0.05 * std::sin(2 * t + 1));
  };
  return Placed("smooth blob", true, RadialInside(radius),
                Polar([&](double t) { return Point2d{radius(t) * std::cos(t), radius(t) * std::sin(t)}; }), at);
}

// Radius 150; notches at three angles: two with straight sides (a square
// cut 55 and 40 px deep), one a V 45 px deep.
Shape NotchedShape(const Placement& at) {
  struct Notch {
    double axis, halfWidth, depth;
    bool vee;
  };
  static const Notch kNotches[] = {{0.4, 0.13, 55, false}, {2.5, 0.09, 40, false}, {4.4, 0.17, 45, true}};
  // The lambda captures nothing: kNotches is static, so the inside test can still read it after
  // this function returns.
  auto radius = [](double t) {
    double r = 150;
    for (const Notch& n : kNotches) {
      const double d = std::abs(AngleFrom(t, n.axis));
      if (d >= n.halfWidth) continue;
      // A square notch takes its full depth across its width, so the first leaves 95. The V's cut
      // fades to its edges: halfway out, at d = 0.085, it takes 22.5 and leaves 127.5.
      r -= n.vee ? n.depth * (1 - d / n.halfWidth) : n.depth;
    }
    return r;
  };
  // A square notch's sides are radial steps: a point just outside and one
  // just inside each.
  std::vector<double> corners;
  // In radians. At 0.27 - 1e-9 the radius is 150 and at 0.27 + 1e-9 it is 95, so the polygon gets
  // a practically radial side rather than one slanting across a whole sampling step.
  constexpr double kStep = 1e-9;
  for (const Notch& n : kNotches) {
    const double w = n.halfWidth;
    const std::vector<double> at =
        n.vee ? std::vector<double>{-w, 0, w} : std::vector<double>{-w - kStep, -w + kStep, w - kStep, w + kStep};
    // Adding a full turn before fmod keeps a negative angle from staying negative, as
    // RadialOutline expects [0, 2 pi).
    for (double d : at) corners.push_back(std::fmod(n.axis + d + 2 * kPi, 2 * kPi));
  }
  return Placed("notched", false, RadialInside(radius), RadialOutline(radius, corners), at);
}

// A disc of radius 115 with three straight arms from its centre: half-widths
// 5, 8 and 11 px, reaching 205, 190 and 200 px out.
Shape ArmsShape(const Placement& at) {
  struct Arm {
    double axis, halfWidth, reach;
  };
  static const Arm kArms[] = {{0.2, 5, 205}, {2.3, 8, 190}, {4.1, 11, 200}};
  constexpr double kBody = 115;
  auto radius = [](double t) {
    double r = kBody;
    for (const Arm& a : kArms) {
      const double d = std::abs(AngleFrom(t, a.axis));
      // A ray a quarter turn or more from the axis cannot leave through the arm's end, and its
      // cosine would be zero or negative.
      if (d >= 0.5 * kPi) continue;
      // Along the axis itself the sine is zero, so the reach stands in for the side. Otherwise the
      // ray leaves by the side or the end, whichever comes first: for the first arm at d = 0.03, 5
      // / sin(d) is about 167, short of 205.
      const double side = d > 0 ? a.halfWidth / std::sin(d) : a.reach;
      r = std::max(r, std::min(a.reach / std::cos(d), side));
    }
    return r;
  };
  std::vector<double> corners;
  // Each arm has four kinks: its two end corners, at atan(halfWidth / reach), and the two points
  // where its sides come out of the body, at asin(halfWidth / kBody). For the first arm these are
  // about 0.024 and 0.043 either side of the axis.
  for (const Arm& a : kArms)
    for (double d : {std::atan(a.halfWidth / a.reach), std::asin(a.halfWidth / kBody)})
      for (double sign : {-1.0, 1.0}) corners.push_back(std::fmod(a.axis + sign * d + 2 * kPi, 2 * kPi));
  return Placed("arms", false, RadialInside(radius), RadialOutline(radius, corners), at);
}

double OutlineLength(const std::vector<Point2d>& o) {
  double length = 0;
  for (size_t i = 0; i < o.size(); ++i)
    length += std::hypot(o[(i + 1) % o.size()].x - o[i].x, o[(i + 1) % o.size()].y - o[i].y);
  return length;
}

Point2d AtLength(const std::vector<Point2d>& o, double s, double total) {
  // The second fmod brings negative lengths into range: s = -10 with total = 100 becomes 90.
  // `total` must be positive and should be the OutlineLength of the same outline.
  s = std::fmod(std::fmod(s, total) + total, total);
  // Wrapping the index lets a remainder left by rounding after the last edge carry on along the
  // first.
  for (size_t i = 0;; i = (i + 1) % o.size()) {
    const Point2d a = o[i], b = o[(i + 1) % o.size()];
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    if (s <= l) return {a.x + (b.x - a.x) * s / l, a.y + (b.y - a.y) * s / l};
    s -= l;
  }
}

std::vector<Point2d> Densified(const std::vector<Point2d>& o, double spacing) {
  std::vector<Point2d> out;
  for (size_t i = 0; i < o.size(); ++i) {
    const Point2d a = o[i], b = o[(i + 1) % o.size()];
    // Rounding up keeps the gaps within `spacing`: an edge of 10 at spacing 3 gets 4 steps of 2.5.
    // The edge's end is left out because the next edge starts with it.
    const int32_t steps = std::max(1, int32_t(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / spacing)));
    for (int32_t k = 0; k < steps; ++k) out.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
  }
  return out;
}

std::vector<Point2d> DenseSamples(const std::vector<Point2d>& chain) {
  std::vector<Point2d> samples;
  if (chain.size() < 4) return samples;
  // Neighbouring cubics share an end point, hence steps of 3 over windows of 4: 7 points give
  // segments at 0 and 3.
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    double length = 0;
    // The control polygon is never shorter than its curve, so twice its length does not
    // underestimate the samples needed.
    for (int k = 0; k < 3; ++k) length += std::hypot(chain[i + k + 1].x - chain[i + k].x, chain[i + k + 1].y - chain[i + k].y);
    const std::vector<Point2d> segment(chain.begin() + long(i), chain.begin() + long(i) + 4);
    const std::vector<Point2d> s = test::SampleChain(segment, std::max(4, int32_t(length * 2)));
    samples.insert(samples.end(), s.begin() + (i == 0 ? 0 : 1), s.end());
  }
  return samples;
}

double Coverage(const std::vector<Point2d>& outlineSamples, const std::vector<Point2d>& path, double radius) {
  if (outlineSamples.empty()) return 0;
  // Path points bucketed in cells of `radius`: a covering point lies in one
  // of the nine cells around a sample's own.
  auto key = [radius](double x, double y) {
    // The cell's column goes in the upper 32 bits and its row in the lower. The mask stops a
    // negative row's sign bits from spilling into the column, and floor keeps the cells on either
    // side of zero apart.
    return (int64_t(std::floor(x / radius)) << 32) ^ (int64_t(std::floor(y / radius)) & 0xffffffff);
  };
  std::unordered_map<int64_t, std::vector<Point2d>> cells;
  for (const Point2d& p : path) cells[key(p.x, p.y)].push_back(p);
  size_t covered = 0;
  for (const Point2d& s : outlineSamples) {
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; ++dy)
      for (int dx = -1; dx <= 1 && !near; ++dx) {
        const auto cell = cells.find(key(s.x + dx * radius, s.y + dy * radius));
        if (cell == cells.end()) continue;
        for (const Point2d& p : cell->second)
          if (std::hypot(p.x - s.x, p.y - s.y) <= radius) {
            near = true;
            break;
          }
      }
    covered += near ? 1 : 0;
  }
  return double(covered) / double(outlineSamples.size());
}

void Stats::Add(const Stats& o) {
  // Single distances are pooled rather than averaged per run, so a run with more of them weighs
  // more in Mean and Quantile.
  distances.insert(distances.end(), o.distances.begin(), o.distances.end());
  strokes += o.strokes, successes += o.successes, anchors += o.anchors, length += o.length;
  covered += o.covered, outlineSamples += o.outlineSamples;
  milliseconds += o.milliseconds;
}

// With no strokes this gives 0, where the mean, quantile and coverage share give NAN.
double Stats::SuccessPercent() const { return 100.0 * successes / std::max(1, strokes); }

double Stats::Mean() const {
  double s = 0;
  for (double d : distances) s += d;
  return distances.empty() ? NAN : s / double(distances.size());
}

double Stats::Quantile(double q) {
  if (distances.empty()) return NAN;
  // Sorts the stored distances in place, which is why this method is not const. Of 10 distances, q
  // = 0.5 takes index 5, and q = 1 is held to index 9; q must not be negative.
  std::sort(distances.begin(), distances.end());
  return distances[std::min(distances.size() - 1, size_t(q * double(distances.size())))];
}

double Stats::CoverageShare() const { return outlineSamples > 0 ? covered / outlineSamples : NAN; }

#ifdef MORVEND_WITH_OPENCV
std::vector<Point2d> PeerTrace(host::MemoryImage& image, IntPoint start, IntPoint end) {
  const int32_t w = image.Width(), h = image.Height();
  // This Mat only borrows the image's pixels, as tightly packed rows; the clone below gives the
  // tool its own copy of the crop.
  cv::Mat whole(h, w, CV_8UC3, const_cast<uint8_t*>(image.Pixels().data()));
  const IntRect roi = ComputeRoi(start, end, w, h);
  auto inRoi = [&](IntPoint p) { return p.x >= roi.x0 && p.y >= roi.y0 && p.x < roi.x1 && p.y < roi.y1; };
  // The ROI excludes x1 and y1. Both ends must lie inside it, since they become pixel positions in
  // the crop.
  if (!inRoi(start) || !inRoi(end)) return {};
  cv::Mat crop = whole(cv::Rect(roi.x0, roi.y0, roi.x1 - roi.x0, roi.y1 - roi.y0)).clone();
  cv::segmentation::IntelligentScissorsMB tool;
  tool.setEdgeFeatureCannyParameters(16, 100).setGradientMagnitudeMaxLimit(200);
  tool.applyImage(crop);
  // The map holds the best paths from the start, so it has to be built after the image is applied
  // and before a contour to the end is asked for.
  tool.buildMap(cv::Point(start.x - roi.x0, start.y - roi.y0));
  std::vector<cv::Point> contour;
  tool.getContour(cv::Point(end.x - roi.x0, end.y - roi.y0), contour);
  std::vector<Point2d> out;
  if (contour.size() < 2) return out;
  for (const cv::Point& p : contour) out.push_back({p.x + roi.x0 + 0.5, p.y + roi.y0 + 0.5});
  return out;
}
#endif

void WriteBmp(const std::string& path, host::MemoryImage& image) {
  // BMP rows are padded to a multiple of 4 bytes: a width of 5 needs 15 and gets 16. The
  // zero-filled buffer supplies the padding and the header fields left unset.
  const int32_t w = image.Width(), h = image.Height(), row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + size_t(row) * size_t(h), 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) file[at + size_t(b)] = uint8_t(v >> (8 * b));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, uint32_t(file.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2);
  // Rows are stored bottom up, and the channels in reverse: channel 0 goes to the third byte of
  // its pixel.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        file[54 + size_t(h - 1 - y) * size_t(row) + size_t(3 * x + 2 - c)] = image.At(x, y, c);
  // When the file cannot be opened, nothing is written and the caller is not told.
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
}

}  // namespace morvend::bench
