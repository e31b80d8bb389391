/*
 * Builds the test shapes as pairs of an inside test and a matching outline, so that the picture
 * drawn from the one can be measured against the other. Outlines are closed polylines whose last
 * point joins the first without being repeated, and the arc-length functions wrap around
 * accordingly. Traced Bezier chains are turned into dense points, whose distances or coverage are
 * gathered in Stats over several laps and summarised at the end. The rest runs OpenCV's live-wire
 * tool on the library's region of interest and writes scenes as BMP files.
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

// Samples a closed curve at n equal steps of the angle. The point at 2 pi is left out because it
// would repeat the first. On the disc of radius 150 the points lie about 0.39 pixels apart.
std::vector<Point2d> Polar(const std::function<Point2d(double)>& at, int32_t n = 2400) {
  std::vector<Point2d> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(at(2 * kPi * i / n));
  return out;
}

}  // namespace

Shape DiscShape(double c) {
  return {"disc", true, test::Disc(c, c, 150),
          Polar([&](double t) { return Point2d{c + 150 * std::cos(t), c + 150 * std::sin(t)}; })};
}

Shape EllipseShape(double c) {
  // The ellipse is turned by 0.35 radians, about 20 degrees. The inside test rotates a point back
  // into the ellipse's own axes and the outline rotates forward, so both must use the same angle
  // and half-axes.
  const double ca = std::cos(0.35), sa = std::sin(0.35);
  return {"ellipse", true,
          [=](double x, double y) {
            const double u = ((x - c) * ca + (y - c) * sa) / 190, v = (-(x - c) * sa + (y - c) * ca) / 110;
            return u * u + v * v < 1;
          },
          Polar([&](double t) {
            const double u = 190 * std::cos(t), v = 110 * std::sin(t);
            return Point2d{c + u * ca - v * sa, c + u * sa + v * ca};
          })};
}

// 300 x 220, corner radius 30.
Shape RoundedRectangleShape(double c) {
  const double hx = 150, hy = 110, rr = 30;
  auto inside = [=](double x, double y) {
    // Distance beyond the inner rectangle of half-size 120 x 80, zero alongside the straight
    // sides. The offset (145, 105) lies within 150 x 110, but dx = dy = 25 gives 1250 against 900,
    // so it falls outside the rounded corner.
    const double dx = std::max(std::abs(x - c) - (hx - rr), 0.0), dy = std::max(std::abs(y - c) - (hy - rr), 0.0);
    return std::abs(x - c) < hx && std::abs(y - c) < hy && dx * dx + dy * dy < rr * rr;
  };
  std::vector<Point2d> outline;
  // Signs of the corner's centre and the starting angle of its arc. The corners follow in order of
  // rising angle, so the straight sides appear by themselves between the end of one arc and the
  // start of the next: (120, 110) to (-120, 110) for the first.
  const double corners[4][3] = {{1, 1, 0}, {-1, 1, 0.5 * kPi}, {-1, -1, kPi}, {1, -1, 1.5 * kPi}};
  for (const auto& k : corners) {
    for (int32_t i = 0; i <= 90; ++i) {
      const double a = k[2] + 0.5 * kPi * i / 90;
      outline.push_back({c + k[0] * (hx - rr) + rr * std::cos(a), c + k[1] * (hy - rr) + rr * std::sin(a)});
    }
  }
  return {"rounded rectangle", true, inside, outline};
}

Shape StarShape(double c) {
  std::vector<Point2d> star;
  for (int32_t i = 0; i < 10; ++i) {
    // Tips at radius 190 alternate with notches at 85, beginning with the tip that points up,
    // since y grows downwards. The outline is just these ten vertices, so code that walks it has
    // to interpolate along the long sides.
    const double a = -0.5 * kPi + i * kPi / 5, r = i % 2 ? 85 : 190;
    star.push_back({c + r * std::cos(a), c + r * std::sin(a)});
  }
  return {"star", false, test::Polygon(star), star};
}

Shape BlobShape(double c) {
  // The whole frequencies make the radius repeat after a full turn, so the range of atan2 fits
  // without adjustment. The waves add up to at most 0.24, which keeps the radius between 114 and
  // 186.
  auto radius = [](double t) {
    return 150 * (1 + 0.12 * std::sin(3 * t) + 0.07 * std::cos(5 * t) + 0.05 * std::sin(2 * t + 1));
  };
  return {"smooth blob", true,
          [=](double x, double y) { return std::hypot(x - c, y - c) < radius(std::atan2(y - c, x - c)); },
          Polar([&](double t) { return Point2d{c + radius(t) * std::cos(t), c + radius(t) * std::sin(t)}; })};
}

double OutlineLength(const std::vector<Point2d>& o) {
  double length = 0;
  for (size_t i = 0; i < o.size(); ++i)
    length += std::hypot(o[(i + 1) % o.size()].x - o[i].x, o[(i + 1) % o.size()].y - o[i].y);
  return length;
}

Point2d AtLength(const std::vector<Point2d>& o, double s, double total) {
  // The second fmod brings negative positions into range: -10 on a length of 942 becomes 932.
  // `total` must be the outline's own length and above zero.
  s = std::fmod(std::fmod(s, total) + total, total);
  // Walks edge by edge, using up s, until it falls on one. The index wraps, so a rounding
  // remainder after the last edge lands on the first instead of running off the end.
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
    // Rounding up keeps the gaps at or below the spacing: a side of 10 at spacing 3 gets 4 steps
    // of 2.5. Each side adds its start but not its end, which the next side contributes.
    const int32_t steps = std::max(1, int32_t(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / spacing)));
    for (int32_t k = 0; k < steps; ++k) out.push_back({a.x + (b.x - a.x) * k / steps, a.y + (b.y - a.y) * k / steps});
  }
  return out;
}

std::vector<Point2d> DenseSamples(const std::vector<Point2d>& chain) {
  std::vector<Point2d> samples;
  if (chain.size() < 4) return samples;
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    double length = 0;
    // The control polygon is never shorter than the curve, so sampling by its length does not fall
    // short on strongly bent segments.
    for (int k = 0; k < 3; ++k) length += std::hypot(chain[i + k + 1].x - chain[i + k].x, chain[i + k + 1].y - chain[i + k].y);
    const std::vector<Point2d> segment(chain.begin() + long(i), chain.begin() + long(i) + 4);
    const std::vector<Point2d> s = test::SampleChain(segment, std::max(4, int32_t(length * 2)));
    // Neighbouring segments share an anchor, so later ones drop their first sample; otherwise the
    // joints would count twice in the distances.
    samples.insert(samples.end(), s.begin() + (i == 0 ? 0 : 1), s.end());
  }
  return samples;
}

double Coverage(const std::vector<Point2d>& outlineSamples, const std::vector<Point2d>& path, double radius) {
  if (outlineSamples.empty()) return 0;
  // Path points bucketed in cells of `radius`: a covering point lies in one
  // of the nine cells around a sample's own.
  auto key = [radius](double x, double y) {
    // Packs the cell's column into the high half and its row into the low half. The mask is needed
    // for negative rows, whose sign bits would otherwise overwrite the column.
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

// Keeps all the single distances rather than per-lap summaries, so mean and quantiles are taken
// over the points of every lap together.
void Stats::Add(const Stats& o) {
  distances.insert(distances.end(), o.distances.begin(), o.distances.end());
  strokes += o.strokes, successes += o.successes, anchors += o.anchors, length += o.length;
  covered += o.covered, outlineSamples += o.outlineSamples;
  milliseconds += o.milliseconds;
}

double Stats::SuccessPercent() const { return 100.0 * successes / std::max(1, strokes); }

double Stats::Mean() const {
  double s = 0;
  for (double d : distances) s += d;
  return distances.empty() ? NAN : s / double(distances.size());
}

double Stats::Quantile(double q) {
  if (distances.empty()) return NAN;
  std::sort(distances.begin(), distances.end());
  return distances[std::min(distances.size() - 1, size_t(q * double(distances.size())))];
}

double Stats::CoverageShare() const { return outlineSamples > 0 ? covered / outlineSamples : NAN; }

#ifdef MORVEND_WITH_OPENCV
std::vector<Point2d> PeerTrace(host::MemoryImage& image, IntPoint start, IntPoint end) {
  const int32_t w = image.Width(), h = image.Height();
  // Wraps the image's pixels without copying them, so the image must outlive this matrix.
  cv::Mat whole(h, w, CV_8UC3, const_cast<uint8_t*>(image.Pixels().data()));
  const IntRect roi = ComputeRoi(start, end, w, h);
  auto inRoi = [&](IntPoint p) { return p.x >= roi.x0 && p.y >= roi.y0 && p.x < roi.x1 && p.y < roi.y1; };
  // A stroke end outside the region yields an empty trace, which RunPeer counts as a failure.
  if (!inRoi(start) || !inRoi(end)) return {};
  cv::Mat crop = whole(cv::Rect(roi.x0, roi.y0, roi.x1 - roi.x0, roi.y1 - roi.y0)).clone();
  cv::segmentation::IntelligentScissorsMB tool;
  tool.setEdgeFeatureCannyParameters(16, 100).setGradientMagnitudeMaxLimit(200);
  tool.applyImage(crop);
  // The map holds the cheapest paths from the start over the image applied before, so the calls
  // must stay in this order. The tool works in crop coordinates, hence the offsets.
  tool.buildMap(cv::Point(start.x - roi.x0, start.y - roi.y0));
  std::vector<cv::Point> contour;
  tool.getContour(cv::Point(end.x - roi.x0, end.y - roi.y0), contour);
  std::vector<Point2d> out;
  if (contour.size() < 2) return out;
  // Back to image coordinates, at the pixel's centre: crop column 10 in a region starting at 100
  // becomes 110.5.
  for (const cv::Point& p : contour) out.push_back({p.x + roi.x0 + 0.5, p.y + roi.y0 + 0.5});
  return out;
}
#endif

void WriteBmp(const std::string& path, host::MemoryImage& image) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const int32_t w = image.Width(), h = image.Height(), row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + size_t(row) * size_t(h), 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) file[at + size_t(b)] = uint8_t(v >> (8 * b));
  };
  file[0] = 'B', file[1] = 'M';
  // The pixels start at byte 54, after a 14-byte file header and a 40-byte info header. Fields not
  // written here stay zero, which includes the one for no compression.
  put(2, uint32_t(file.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2);
  // BMP stores the bottom row first and each pixel as blue, green, red, so both the rows and the
  // channels are reversed.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        file[54 + size_t(h - 1 - y) * size_t(row) + size_t(3 * x + 2 - c)] = image.At(x, y, c);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
}

}  // namespace morvend::bench
