// Accuracy harness: scenes with known outlines, stroked along in pieces of 40
// to 150 pixels with the stroke ends jittered off the outline, the calls
// chained as an editor chains them. Reports per scene family the success
// rate and the distance of the resulting path from the true outline, and
// the same distances for the live-wire tool of OpenCV when it is available.
//
//   morvend_accuracy [--laps N] [--out FILE] [--verbose]
// --verbose lists every failed stroke on standard error; --dump DIR writes
// every scene as a BMP with its stroke file, for the morvend tool.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "entry/smear_context.h"
#include "support/scenes.h"

#ifdef MORVEND_WITH_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/imgproc/segmentation.hpp>
#endif

namespace morvend::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kSide = 512;
bool verbose = false;
std::string dumpFolder;

// A 24-bit BMP of a three-channel image, for looking at a scene again.
void WriteBmp(const std::string& path, host::MemoryImage& image) {
  const int32_t w = image.Width(), h = image.Height(), row = (3 * w + 3) / 4 * 4;
  std::vector<uint8_t> file(54 + size_t(row) * size_t(h), 0);
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) file[at + size_t(b)] = uint8_t(v >> (8 * b));
  };
  file[0] = 'B', file[1] = 'M';
  put(2, uint32_t(file.size()), 4), put(10, 54, 4), put(14, 40, 4), put(18, uint32_t(w), 4);
  put(22, uint32_t(h), 4), put(26, 1, 2), put(28, 24, 2);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c)
        file[54 + size_t(h - 1 - y) * size_t(row) + size_t(3 * x + 2 - c)] = image.At(x, y, c);
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
  }
}

struct Family {
  const char* name;
  bool smooth;               // anchors per 100 px are reported for smooth outlines
  test::Inside inside;
  std::vector<Point2d> outline;  // dense closed polyline
};

std::vector<Point2d> Polar(const std::function<Point2d(double)>& at, int32_t n = 2400) {
  std::vector<Point2d> out;
  for (int32_t i = 0; i < n; ++i) out.push_back(at(2 * kPi * i / n));
  return out;
}

std::vector<Family> Families() {
  std::vector<Family> f;
  const double c = kSide / 2.0;
  f.push_back({"disc", true, test::Disc(c, c, 150),
               Polar([&](double t) { return Point2d{c + 150 * std::cos(t), c + 150 * std::sin(t)}; })});
  const double ca = std::cos(0.35), sa = std::sin(0.35);
  f.push_back({"ellipse", true,
               [=](double x, double y) {
                 const double u = ((x - c) * ca + (y - c) * sa) / 190, v = (-(x - c) * sa + (y - c) * ca) / 110;
                 return u * u + v * v < 1;
               },
               Polar([&](double t) {
                 const double u = 190 * std::cos(t), v = 110 * std::sin(t);
                 return Point2d{c + u * ca - v * sa, c + u * sa + v * ca};
               })});
  // Rounded rectangle 300 x 220, corner radius 30.
  const double hx = 150, hy = 110, rr = 30;
  auto roundedInside = [=](double x, double y) {
    const double dx = std::max(std::abs(x - c) - (hx - rr), 0.0), dy = std::max(std::abs(y - c) - (hy - rr), 0.0);
    return std::abs(x - c) < hx && std::abs(y - c) < hy && dx * dx + dy * dy < rr * rr;
  };
  std::vector<Point2d> rounded;
  const double corners[4][3] = {{1, 1, 0}, {-1, 1, 0.5 * kPi}, {-1, -1, kPi}, {1, -1, 1.5 * kPi}};
  for (const auto& k : corners) {
    for (int32_t i = 0; i <= 90; ++i) {
      const double a = k[2] + 0.5 * kPi * i / 90;
      rounded.push_back({c + k[0] * (hx - rr) + rr * std::cos(a), c + k[1] * (hy - rr) + rr * std::sin(a)});
    }
  }
  f.push_back({"rounded rectangle", true, roundedInside, rounded});
  std::vector<Point2d> star;
  for (int32_t i = 0; i < 10; ++i) {
    const double a = -0.5 * kPi + i * kPi / 5, r = i % 2 ? 85 : 190;
    star.push_back({c + r * std::cos(a), c + r * std::sin(a)});
  }
  f.push_back({"star", false, test::Polygon(star), star});
  auto blobRadius = [](double t) { return 150 * (1 + 0.12 * std::sin(3 * t) + 0.07 * std::cos(5 * t) + 0.05 * std::sin(2 * t + 1)); };
  f.push_back({"smooth blob", true,
               [=](double x, double y) { return std::hypot(x - c, y - c) < blobRadius(std::atan2(y - c, x - c)); },
               Polar([&](double t) { return Point2d{c + blobRadius(t) * std::cos(t), c + blobRadius(t) * std::sin(t)}; })});
  return f;
}

struct Condition {
  const char* name;
  int32_t contrast;
  double noise, blur;
  bool textured;
  bool goal;  // the conditions the accuracy goals are stated for
};

const Condition kConditions[] = {
    {"c60 n8 b1 flat", 60, 8, 1, false, true},
    {"c60 n8 b1 textured", 60, 8, 1, true, true},
    {"c120 n4 b2 textured", 120, 4, 2, true, false},
    {"c30 n8 b1 flat", 30, 8, 1, false, false},
};

host::MemoryImage Draw(const Family& family, const Condition& condition, uint32_t seed) {
  const uint8_t bg = 100, fg = uint8_t(100 + condition.contrast);
  host::MemoryImage image = test::DrawScene(kSide, kSide, 3, family.inside, {fg, uint8_t(fg - 10), uint8_t(fg + 5)},
                                            {bg, uint8_t(bg + 8), uint8_t(bg - 6)}, 4);
  if (condition.textured) test::AddTexture(image, 24, 11);
  test::GaussianBlur(image, condition.blur);
  test::AddNoise(image, condition.noise, seed);
  return image;
}

double OutlineLength(const std::vector<Point2d>& o) {
  double length = 0;
  for (size_t i = 0; i < o.size(); ++i)
    length += std::hypot(o[(i + 1) % o.size()].x - o[i].x, o[(i + 1) % o.size()].y - o[i].y);
  return length;
}

// The outline point at arc length s, and the outline's normal there.
Point2d AtLength(const std::vector<Point2d>& o, double s, double total) {
  s = std::fmod(std::fmod(s, total) + total, total);
  for (size_t i = 0;; i = (i + 1) % o.size()) {
    const Point2d a = o[i], b = o[(i + 1) % o.size()];
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    if (s <= l) return {a.x + (b.x - a.x) * s / l, a.y + (b.y - a.y) * s / l};
    s -= l;
  }
}

struct Stats {
  std::vector<double> distances;
  int32_t strokes = 0, successes = 0;
  double anchors = 0, length = 0, milliseconds = 0;
  void Add(const Stats& o) {
    distances.insert(distances.end(), o.distances.begin(), o.distances.end());
    strokes += o.strokes, successes += o.successes, anchors += o.anchors, length += o.length;
    milliseconds += o.milliseconds;
  }
  double Mean() const {
    double s = 0;
    for (double d : distances) s += d;
    return distances.empty() ? NAN : s / double(distances.size());
  }
  double Quantile(double q) {
    if (distances.empty()) return NAN;
    std::sort(distances.begin(), distances.end());
    return distances[std::min(distances.size() - 1, size_t(q * double(distances.size())))];
  }
};

struct Stroke {
  IntPoint start, end;
};

std::vector<Stroke> StrokesAround(const std::vector<Point2d>& outline, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> piece(40, 150), angle(0, 2 * kPi), radius(0, 4);
  const double total = OutlineLength(outline);
  const double s0 = std::uniform_real_distribution<double>(0, total)(random);
  auto jittered = [&](double s) {
    const Point2d p = AtLength(outline, s, total);
    const double a = angle(random), r = radius(random);
    return IntPoint{int32_t(std::lround(p.x + r * std::cos(a))), int32_t(std::lround(p.y + r * std::sin(a)))};
  };
  // Each stroke starts where the previous one was let go, as a user goes on
  // drawing from the end of the path; the lap ends where it began.
  std::vector<Stroke> strokes;
  const IntPoint first = jittered(s0);
  IntPoint from = first;
  double s = s0;
  while (s < s0 + total - 1) {
    const double next = std::min(s + piece(random), s0 + total);
    const IntPoint to = next >= s0 + total ? first : jittered(next);
    strokes.push_back({from, to});
    from = to;
    s = next;
  }
  return strokes;
}

double DistanceToOutline(Point2d p, const std::vector<Point2d>& outline) {
  return test::DistanceToPolygon(p, outline);
}

std::vector<Point2d> DenseSamples(const std::vector<Point2d>& chain) {
  std::vector<Point2d> samples;
  if (chain.size() < 4) return samples;
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    double length = 0;
    for (int k = 0; k < 3; ++k) length += std::hypot(chain[i + k + 1].x - chain[i + k].x, chain[i + k + 1].y - chain[i + k].y);
    const std::vector<Point2d> segment(chain.begin() + long(i), chain.begin() + long(i) + 4);
    const std::vector<Point2d> s = test::SampleChain(segment, std::max(4, int32_t(length * 2)));
    samples.insert(samples.end(), s.begin() + (i == 0 ? 0 : 1), s.end());
  }
  return samples;
}

Stats RunMorvend(const Family& family, const Condition& condition, const std::vector<Stroke>& strokes,
                 WholeCall& call, int32_t toleranceX2) {
  Stats stats;
  std::vector<Point2d> chain;
  for (size_t i = 0; i < strokes.size(); ++i) {
    SmearParams params{strokes[i].start, strokes[i].end, 0, 0, 0, uint8_t(i + 1 == strokes.size()), 6, toleranceX2};
    PathVector path = host::NodesFromChain(chain);
    std::vector<Point2d> result;
    const auto begin = std::chrono::steady_clock::now();
    const int32_t code = call.Call(params, path, &result);
    stats.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    ++stats.strokes;
    if (code == 0) {
      ++stats.successes;
      chain = result;
    } else if (verbose) {
      std::fprintf(stderr, "  %s, %s, x2 %d: stroke %zu (%d,%d)->(%d,%d) gave %d\n", family.name, condition.name,
                   toleranceX2, i + 1, strokes[i].start.x, strokes[i].start.y, strokes[i].end.x, strokes[i].end.y, code);
    }
  }
  for (const Point2d& p : DenseSamples(chain)) stats.distances.push_back(DistanceToOutline(p, family.outline));
  stats.anchors = chain.empty() ? 0 : double((chain.size() - 1) / 3);
  stats.length = OutlineLength(family.outline);
  return stats;
}

#ifdef MORVEND_WITH_OPENCV
Stats RunPeer(const Family& family, host::MemoryImage& image, const std::vector<Stroke>& strokes) {
  Stats stats;
  cv::Mat whole(kSide, kSide, CV_8UC3, const_cast<uint8_t*>(image.Pixels().data()));
  for (const Stroke& s : strokes) {
    const IntRect roi = ComputeRoi(s.start, s.end, kSide, kSide);
    cv::Mat crop = whole(cv::Rect(roi.x0, roi.y0, roi.x1 - roi.x0, roi.y1 - roi.y0)).clone();
    const auto begin = std::chrono::steady_clock::now();
    cv::segmentation::IntelligentScissorsMB tool;
    tool.setEdgeFeatureCannyParameters(16, 100).setGradientMagnitudeMaxLimit(200);
    tool.applyImage(crop);
    tool.buildMap(cv::Point(s.start.x - roi.x0, s.start.y - roi.y0));
    std::vector<cv::Point> contour;
    tool.getContour(cv::Point(s.end.x - roi.x0, s.end.y - roi.y0), contour);
    stats.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    ++stats.strokes;
    if (contour.size() >= 2) ++stats.successes;
    for (const cv::Point& p : contour)
      stats.distances.push_back(DistanceToOutline({p.x + roi.x0 + 0.5, p.y + roi.y0 + 0.5}, family.outline));
  }
  return stats;
}
#endif

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using namespace morvend;
  using namespace morvend::bench;
  int32_t laps = 3;
  std::string outPath;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--verbose") verbose = true;
    else if (i + 1 < argc && std::string(argv[i]) == "--dump") dumpFolder = argv[++i];
    else if (i + 1 >= argc) break;
    else if (std::string(argv[i]) == "--laps") laps = std::max(1, std::atoi(argv[++i]));
    else if (std::string(argv[i]) == "--out") outPath = argv[++i];
  }
  std::string table =
      "| scene family | conditions | tolerance x2 | success | mean px | p95 px | max px | anchors / 100 px | ms / call |\n"
      "|---|---|---|---|---|---|---|---|---|\n";
  char line[512];
  for (const Family& family : Families()) {
    for (const Condition& condition : kConditions) {
      for (int32_t toleranceX2 : {2, 10}) {
        Stats total, peer;
        for (int32_t lap = 0; lap < laps; ++lap) {
          const uint32_t seed = uint32_t(1000 * lap + 17);
          host::MemoryImage image = Draw(family, condition, seed);
          const std::vector<Stroke> strokes = StrokesAround(family.outline, seed + 3);
          if (!dumpFolder.empty() && toleranceX2 == 2) {
            std::string name = std::string(family.name) + "-" + condition.name + "-" + std::to_string(lap);
            std::replace(name.begin(), name.end(), ' ', '_');
            WriteBmp(dumpFolder + "/" + name + ".bmp", image);
            if (FILE* f = std::fopen((dumpFolder + "/" + name + ".strokes").c_str(), "w")) {
              for (const Stroke& s : strokes) std::fprintf(f, "%d %d %d %d\n", s.start.x, s.start.y, s.end.x, s.end.y);
              std::fclose(f);
            }
          }
          WholeCall call(image);
          total.Add(RunMorvend(family, condition, strokes, call, toleranceX2));
#ifdef MORVEND_WITH_OPENCV
          if (toleranceX2 == 2) peer.Add(RunPeer(family, image, strokes));
#endif
        }
        const double anchorsPer100 = family.smooth ? 100.0 * total.anchors / total.length : NAN;
        std::snprintf(line, sizeof line, "| %s | %s%s | %d | %.1f%% | %.2f | %.2f | %.2f | %.2f | %.2f |\n", family.name,
                      condition.name, condition.goal ? " *" : "", toleranceX2,
                      100.0 * total.successes / std::max(1, total.strokes), total.Mean(), total.Quantile(0.95),
                      total.Quantile(1.0), anchorsPer100, total.milliseconds / std::max(1, total.strokes));
        table += line;
        if (peer.strokes > 0) {
          std::snprintf(line, sizeof line, "| %s | %s%s | OpenCV live wire | %.1f%% | %.2f | %.2f | %.2f | | %.2f |\n",
                        family.name, condition.name, condition.goal ? " *" : "",
                        100.0 * peer.successes / std::max(1, peer.strokes), peer.Mean(), peer.Quantile(0.95),
                        peer.Quantile(1.0), peer.milliseconds / std::max(1, peer.strokes));
          table += line;
        }
        std::fputs(line, stderr);
      }
    }
  }
  std::fputs(table.c_str(), stdout);
  if (!outPath.empty()) {
    if (FILE* f = std::fopen(outPath.c_str(), "w")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}
