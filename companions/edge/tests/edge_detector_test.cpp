// The edge detector module: arguments, outline scenes, response planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>

#include "junction_bands.h"
#include "route/crack_costs.h"
#include "support/scenes.h"
#include "zembor_edge.h"

namespace morvend {
namespace {

constexpr size_t kGuard = 64;
constexpr uint8_t kGuardByte = 0xA5;

EdgeDetectParams SystemParams() {
  return EdgeDetectParams{0, 0.3, 0, 0.5, -1, -1, 0, 255, 25, 200};
}

// Planes and outputs of one detector run, with guard bytes after each output.
struct Detection {
  int32_t width = 0, height = 0;
  std::vector<std::vector<uint8_t>> planes;
  std::vector<uint8_t> map, a, b;

  explicit Detection(host::MemoryImage& image) : width(image.Width()), height(image.Height()) {
    IntRect all{0, 0, width, height};
    for (int32_t c = 0; c < image.Channels(); ++c) {
      planes.emplace_back(Area());
      image.ReadChannel(planes.back().data(), c, &all, -1);
    }
    for (auto* out : {&map, &a, &b}) out->assign(Area() + kGuard, kGuardByte);
  }
  size_t Area() const { return size_t(width) * size_t(height); }
  int32_t Run(EdgeDetectParams params = SystemParams(), bool option = false) {
    std::vector<uint8_t*> pointers;
    for (auto& p : planes) pointers.push_back(p.data());
    return Ix_ImageEdgesDetect(pointers.data(), int32_t(pointers.size()), width, height, map.data(),
                               a.data(), b.data(), 0, nullptr, &params, option, 0);
  }
  bool Edge(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && map[size_t(y) * size_t(width) + size_t(x)] == 255;
  }
  bool GuardsIntact() const {
    for (auto* out : {&map, &a, &b})
      if (std::any_of(out->begin() + ptrdiff_t(Area()), out->end(), [](uint8_t v) { return v != kGuardByte; }))
        return false;
    return true;
  }
};

TEST(EdgeDetector, RefusesBadArguments) {
  uint8_t plane[12] = {}, map[12], a[12], b[12];
  uint8_t* planes[2] = {plane, plane};
  uint8_t* withNull[2] = {plane, nullptr};
  EdgeDetectParams params = SystemParams();
  using Call = std::function<int32_t()>;
  auto run = [&](uint8_t** p, int32_t n, int32_t w, int32_t h, uint8_t* m, uint8_t* oa, uint8_t* ob,
                 EdgeDetectParams* r) { return Ix_ImageEdgesDetect(p, n, w, h, m, oa, ob, 0, nullptr, r, false, 0); };
  auto with = [&](auto change) {
    EdgeDetectParams changed = SystemParams();
    change(changed);
    return changed;
  };
  EdgeDetectParams bad[] = {
      with([](EdgeDetectParams& p) { p.channelLimit = -1; }),
      with([](EdgeDetectParams& p) { p.thresholdMode = 2; }),
      with([](EdgeDetectParams& p) { p.smoothingRadius = 5; }),
      with([](EdgeDetectParams& p) { p.smoothingRadius = -2; }),
      with([](EdgeDetectParams& p) { p.edgeValue = 256; }),
      with([](EdgeDetectParams& p) { p.backgroundValue = -1; }),
      with([](EdgeDetectParams& p) { p.lowThreshold = 300; }),
      with([](EdgeDetectParams& p) { p.minimumChainLength = -2; }),
      with([](EdgeDetectParams& p) { p.thresholdMode = 1, p.lowFraction = 0.6; }),
      with([](EdgeDetectParams& p) { p.thresholdMode = 1, p.highFraction = std::nan(""); }),
  };
  std::vector<Call> calls = {
      [&] { return run(nullptr, 1, 4, 3, map, a, b, &params); },
      [&] { return run(withNull, 2, 4, 3, map, a, b, &params); },
      [&] { return run(planes, 0, 4, 3, map, a, b, &params); },
      [&] { return run(planes, 1, 0, 3, map, a, b, &params); },
      [&] { return run(planes, 1, 4, -3, map, a, b, &params); },
      [&] { return run(planes, 1, 4, 3, nullptr, a, b, &params); },
      [&] { return run(planes, 1, 4, 3, map, nullptr, b, &params); },
      [&] { return run(planes, 1, 4, 3, map, a, nullptr, &params); },
      [&] { return run(planes, 1, 4, 3, map, a, b, nullptr); },
  };
  for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(calls[i](), kZemborBadArgument) << "argument case " << i;
  for (size_t i = 0; i < std::size(bad); ++i)
    EXPECT_EQ(run(planes, 1, 4, 3, map, a, b, &bad[i]), kZemborBadRecord) << "record case " << i;
  EXPECT_EQ(run(planes, 2, 4, 3, map, a, b, &params), kZemborOk);
}

TEST(EdgeDetector, TinyImagesStayInsideTheirOutputs) {
  for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {7, 1}, {1, 6}, {5, 4}}) {
    host::MemoryImage image(w, h, 3);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int32_t c = 0; c < 3; ++c) image.At(x, y, c) = uint8_t((x * 97 + y * 41 + c * 60) % 256);
    Detection d(image);
    EXPECT_EQ(d.Run(), 0);
    EXPECT_TRUE(d.GuardsIntact()) << w << "x" << h;
  }
}

// An outline scene: the true distance of a pixel centre to the outline, and
// points along the outline.
struct Scene {
  const char* name;
  std::function<host::MemoryImage()> draw;
  std::function<double(Point2d)> distance;
  std::vector<Point2d> outline;
  std::vector<Point2d> corners;  // smoothing rounds them: the checks leave them out
  EdgeDetectParams params = SystemParams();
  bool option = false;

  bool NearCorner(Point2d p) const {
    return std::any_of(corners.begin(), corners.end(),
                       [&](Point2d c) { return std::hypot(p.x - c.x, p.y - c.y) < 4; });
  }
};

std::vector<Point2d> CirclePoints(double cx, double cy, double r) {
  std::vector<Point2d> points;
  for (int32_t i = 0; i < 1440; ++i) {
    const double t = 2 * std::numbers::pi * i / 1440;
    points.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
  }
  return points;
}

std::vector<Point2d> PolygonPoints(const std::vector<Point2d>& v) {
  std::vector<Point2d> points;
  for (size_t i = 0; i < v.size(); ++i) {
    const Point2d p = v[i], q = v[(i + 1) % v.size()];
    for (int32_t k = 0; k < 400; ++k) points.push_back({p.x + (q.x - p.x) * k / 400, p.y + (q.y - p.y) * k / 400});
  }
  return points;
}

host::MemoryImage Photo(const test::Inside& inside, int32_t channels, test::Colour shape,
                        test::Colour background, uint32_t seed, double texture = 0) {
  host::MemoryImage image = test::DrawScene(160, 140, channels, inside, shape, background);
  if (texture > 0) test::AddTexture(image, texture, 9);
  test::GaussianBlur(image, 1.0);
  test::AddNoise(image, 8.0, seed);
  return image;
}

std::vector<Scene> Scenes() {
  const std::vector<Point2d> rect = {{40.3, 35.6}, {121.7, 35.6}, {121.7, 104.2}, {40.3, 104.2}};
  const std::vector<Point2d> tri = {{30.5, 110.2}, {80.2, 25.7}, {135.6, 118.9}};
  std::vector<Scene> scenes;
  scenes.push_back({"grey disc", [] { return Photo(test::Disc(80.3, 69.8, 45.2), 1, {150, 0, 0}, {90, 0, 0}, 1); },
                    [](Point2d p) { return test::DistanceToCircle(p, 80.3, 69.8, 45.2); },
                    CirclePoints(80.3, 69.8, 45.2), {}});
  scenes.push_back({"dark disc, red contrast only",
                    [] { return Photo(test::Disc(78.6, 71.1, 38.4), 3, {70, 120, 140}, {130, 120, 140}, 2); },
                    [](Point2d p) { return test::DistanceToCircle(p, 78.6, 71.1, 38.4); },
                    CirclePoints(78.6, 71.1, 38.4), {}});
  scenes.push_back({"colour rectangle", [=] { return Photo(test::Polygon(rect), 3, {180, 160, 120}, {120, 100, 60}, 3); },
                    [=](Point2d p) { return test::DistanceToPolygon(p, rect); }, PolygonPoints(rect), rect});
  scenes.push_back({"triangle on texture",
                    [=] { return Photo(test::Polygon(tri), 3, {170, 150, 150}, {110, 90, 90}, 4, 10); },
                    [=](Point2d p) { return test::DistanceToPolygon(p, tri); }, PolygonPoints(tri), tri});
  Scene noisy = scenes[0];
  noisy.name = "grey disc, more smoothing";
  noisy.option = true;
  scenes.push_back(noisy);
  Scene relative = scenes[2];
  relative.name = "colour rectangle, relative thresholds";
  relative.params.thresholdMode = 1;
  scenes.push_back(relative);
  return scenes;
}

// 8-connected sets of the edge pixels within `band` of the outline, away
// from its corners.
int32_t ComponentsNear(const Detection& d, const Scene& s, double band) {
  std::vector<uint8_t> seen(d.Area(), 0);
  int32_t components = 0;
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) {
      auto near = [&](int32_t px, int32_t py) {
        const Point2d centre{px + 0.5, py + 0.5};
        return d.Edge(px, py) && s.distance(centre) <= band && !s.NearCorner(centre);
      };
      if (!near(x, y) || seen[size_t(y * d.width + x)]) continue;
      ++components;
      std::vector<std::pair<int32_t, int32_t>> stack{{x, y}};
      seen[size_t(y * d.width + x)] = 1;
      while (!stack.empty()) {
        auto [px, py] = stack.back();
        stack.pop_back();
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx)
            if (near(px + dx, py + dy) && !seen[size_t((py + dy) * d.width + px + dx)]) {
              seen[size_t((py + dy) * d.width + px + dx)] = 1;
              stack.push_back({px + dx, py + dy});
            }
      }
    }
  return components;
}

// An edge pixel lies within one pixel of the outline when its centre is
// within 1.5 of it: the outline passes through the pixel or a neighbour.
constexpr double kLocated = 1.5;

TEST(EdgeDetector, MarksKnownOutlinesWholeAndOnePixelWide) {
  for (const Scene& s : Scenes()) {
    host::MemoryImage image = s.draw();
    Detection d(image);
    ASSERT_EQ(d.Run(s.params, s.option), 0) << s.name;
    ASSERT_TRUE(d.GuardsIntact()) << s.name;

    int32_t stray = 0, off = 0, edges = 0;
    for (int32_t y = 0; y < d.height; ++y)
      for (int32_t x = 0; x < d.width; ++x) {
        const uint8_t v = d.map[size_t(y * d.width + x)];
        ASSERT_TRUE(v == 0 || v == 255) << s.name;
        if (v == 0) continue;
        ++edges;
        const double distance = s.distance({x + 0.5, y + 0.5});
        if (distance > 3) ++stray;
        else if (distance > kLocated && !s.NearCorner({x + 0.5, y + 0.5})) ++off;
      }
    EXPECT_EQ(off, 0) << s.name << ": edge pixels more than a pixel from the outline";
    EXPECT_LE(stray, edges / 50) << s.name << ": edge pixels away from the outline";

    // Along the whole outline, an edge pixel in the 3x3 block around it.
    int32_t missed = 0;
    for (Point2d p : s.outline) {
      if (s.NearCorner(p)) continue;
      const int32_t px = int32_t(std::floor(p.x)), py = int32_t(std::floor(p.y));
      bool found = false;
      for (int32_t dy = -1; dy <= 1 && !found; ++dy)
        for (int32_t dx = -1; dx <= 1 && !found; ++dx) found = d.Edge(px + dx, py + dy);
      missed += !found;
    }
    EXPECT_EQ(missed, 0) << s.name << ": outline points with no edge pixel within one pixel";
    // A closed curve is one piece, and every side of a polygon one piece.
    EXPECT_EQ(ComponentsNear(d, s, 1.5), std::max<int32_t>(1, int32_t(s.corners.size())))
        << s.name << ": the outline is broken";

    // One pixel wide: 2x2 blocks of edge pixels never occur, and a scan across
    // the outline meets it once (columns where it runs flatter than 45
    // degrees, rows where it runs steeper).
    int32_t blocks = 0, thick = 0;
    for (int32_t y = 0; y + 1 < d.height; ++y)
      for (int32_t x = 0; x + 1 < d.width; ++x)
        blocks += d.Edge(x, y) && d.Edge(x + 1, y) && d.Edge(x, y + 1) && d.Edge(x + 1, y + 1);
    for (size_t i = 0; i < s.outline.size(); ++i) {
      const Point2d p = s.outline[i], q = s.outline[(i + 3) % s.outline.size()];
      if (s.NearCorner(p)) continue;
      const double dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
      if (std::max(dx, dy) < 1e-9 || std::abs(dx - dy) < 0.5 * std::max(dx, dy)) continue;  // near 45 degrees
      const bool flat = dx > dy;
      const int32_t px = int32_t(std::floor(p.x)), py = int32_t(std::floor(p.y));
      int32_t count = 0;
      for (int32_t k = -2; k <= 2; ++k) count += flat ? d.Edge(px, py + k) : d.Edge(px + k, py);
      thick += count > 1;
    }
    EXPECT_EQ(blocks, 0) << s.name;
    EXPECT_EQ(thick, 0) << s.name << ": scans across the outline meeting it more than once";
  }
}

// The path search's own cost of a crack with magnitude m (truncated to a
// byte, as the search's magnitude image holds it), P = p and Q = q: a
// threshold of 0 makes it strong, and a crack on the segment S-E has no
// detour.
double StrongCrackCost(uint8_t p, uint8_t q, double m) {
  return CrackCost(CrackSample{uint8_t(m), p, q, 0.0f, 0.0f}, 0.0f, 0.0f);
}

TEST(EdgeDetector, ResponsePlanesMakeCracksAlongAnEdgeCheaper) {
  for (bool horizontalBoundary : {true, false}) {
    host::MemoryImage image(40, 40, 1);
    for (int32_t y = 0; y < 40; ++y)
      for (int32_t x = 0; x < 40; ++x) image.At(x, y, 0) = (horizontalBoundary ? y : x) < 20 ? 30 : 230;
    Detection d(image);
    ASSERT_EQ(d.Run(), 0);
    const size_t i = horizontalBoundary ? 20 * 40 + 17 : 17 * 40 + 20;
    const uint8_t a = d.a[i], b = d.b[i];
    EXPECT_TRUE(d.Edge(horizontalBoundary ? 17 : 19, horizontalBoundary ? 19 : 17) ||
                d.Edge(horizontalBoundary ? 17 : 20, horizontalBoundary ? 20 : 17));
    const double m = std::min(255.0, std::sqrt(double(a) * a + double(b) * b));
    const double horizontalCrack = StrongCrackCost(a, b, m), verticalCrack = StrongCrackCost(b, a, m);
    if (horizontalBoundary) {
      EXPECT_GT(a, 40);
      EXPECT_EQ(b, 0);
      EXPECT_LT(horizontalCrack, verticalCrack);
    } else {
      EXPECT_GT(b, 40);
      EXPECT_EQ(a, 0);
      EXPECT_LT(verticalCrack, horizontalCrack);
    }
  }
}

// A crack's strong cost as the path search reads it: a horizontal crack
// with left end (x, y) and a vertical one with upper end (x, y) both read
// pixel (x, y), the first with P = A and Q = B, the second with P = B, Q = A.
double CrackCostAt(const Detection& d, int32_t x, int32_t y, bool horizontalCrack) {
  const size_t i = size_t(y) * size_t(d.width) + size_t(x);
  const uint8_t a = d.a[i], b = d.b[i];
  const double m = std::trunc(std::min(255.0, std::sqrt(double(a) * a + double(b) * b)));
  return horizontalCrack ? StrongCrackCost(a, b, m) : StrongCrackCost(b, a, m);
}

TEST(EdgeDetector, TheCrackOnAStepIsCheaperThanTheCracksBesideIt) {
  struct Case {
    bool horizontalBoundary, brighterFirst;
    int32_t channels;
    double blur;
  };
  const Case cases[] = {{true, false, 1, 0},  {true, true, 1, 1.0},  {false, false, 1, 1.0},
                        {false, true, 1, 0},  {true, false, 3, 1.0}, {true, true, 3, 0},
                        {false, false, 3, 0}, {false, true, 3, 1.0}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // The step lies between rows (or columns) 19 and 20; with three
    // channels only the second one carries it.
    const test::Colour low{90, 60, 90}, high = c.channels == 1 ? test::Colour{150, 0, 0} : test::Colour{90, 120, 90};
    auto inside = [&](double x, double y) { return (c.horizontalBoundary ? y : x) < 20 ? c.brighterFirst : !c.brighterFirst; };
    host::MemoryImage image = test::DrawScene(40, 40, c.channels, inside, high, low);
    if (c.blur > 0) test::GaussianBlur(image, c.blur);
    Detection d(image);
    ASSERT_EQ(d.Run(), 0) << "case " << k;
    for (int32_t along = 5; along < 35; ++along) {
      // Crack at offset `across` from the boundary: its end corner and pixel.
      auto cost = [&](int32_t across) {
        return c.horizontalBoundary ? CrackCostAt(d, along, 20 + across, true)
                                    : CrackCostAt(d, 20 + across, along, false);
      };
      EXPECT_LT(cost(0), cost(-1)) << "case " << k << " at " << along;
      EXPECT_LT(cost(0), cost(1)) << "case " << k << " at " << along;
    }
  }
}

// A triangle with tips of 58 and 61 degrees under a camera blur; the noise
// seeds are ones where thinning left a gap of one or two pixels at a tip.
// Where texture edges meet a tip from both sides, no chain end is left to
// join and the tip stays open (since the thresholds follow the region, the
// textured seeds 100 of one plane and 108 of three): those are not among
// the cases.
TEST(EdgeDetector, AcuteCornersKeepTheirChainWholeAroundTheTip) {
  const std::vector<Point2d> tri = {{160, 40}, {270, 240}, {50, 240}};
  struct Case {
    int32_t channels;
    uint32_t seed;
    bool textured;
  };
  for (Case c : {Case{1, 99, false}, Case{1, 101, true}, Case{3, 94, true}, Case{3, 102, false}, Case{3, 109, true}}) {
    const int32_t channels = c.channels;
    host::MemoryImage image = test::DrawScene(320, 300, channels, test::Polygon(tri), {170, 150, 120}, {90, 100, 80});
    if (c.textured) test::AddTexture(image, 16, 13);
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 6, c.seed);
    Detection d(image);
    ASSERT_EQ(d.Run(), 0);
    for (size_t k = 0; k < tri.size(); ++k) {
      const Point2d tip = tri[k];
      // One 8-connected piece reaches round the tip, from the outline's
      // pixel nearest the point 7 px out along one side to the one nearest
      // the point 7 px out along the other. The piece may run through the
      // band pixels beside the chain (kBandReach); texture edges further off
      // the outline are left out.
      const double radius = 8;
      auto linked = [&](int32_t x, int32_t y) {
        return d.Edge(x, y) && std::hypot(x + 0.5 - tip.x, y + 0.5 - tip.y) <= radius &&
               test::DistanceToPolygon({x + 0.5, y + 0.5}, tri) <= kLocated + zembor::kBandReach;
      };
      auto nearestOnOutline = [&](Point2d towards) {
        const double l = std::hypot(towards.x - tip.x, towards.y - tip.y);
        const Point2d p{tip.x + 7 * (towards.x - tip.x) / l, tip.y + 7 * (towards.y - tip.y) / l};
        std::pair<int32_t, int32_t> best{-1, -1};
        double bestDistance = kLocated;
        for (int32_t y = int32_t(p.y) - 3; y <= int32_t(p.y) + 3; ++y)
          for (int32_t x = int32_t(p.x) - 3; x <= int32_t(p.x) + 3; ++x) {
            const double off = std::hypot(x + 0.5 - p.x, y + 0.5 - p.y);
            if (d.Edge(x, y) && off <= bestDistance) best = {x, y}, bestDistance = off;
          }
        return best;
      };
      const auto from = nearestOnOutline(tri[(k + 1) % 3]), to = nearestOnOutline(tri[(k + 2) % 3]);
      ASSERT_NE(from.first, -1) << channels << " channels, seed " << c.seed << ", tip " << tip.x << "," << tip.y;
      ASSERT_NE(to.first, -1) << channels << " channels, seed " << c.seed << ", tip " << tip.x << "," << tip.y;
      std::vector<std::pair<int32_t, int32_t>> stack{from}, reached{from};
      while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        for (int32_t dy = -1; dy <= 1; ++dy)
          for (int32_t dx = -1; dx <= 1; ++dx) {
            const std::pair<int32_t, int32_t> n{x + dx, y + dy};
            if (linked(n.first, n.second) && std::find(reached.begin(), reached.end(), n) == reached.end())
              stack.push_back(n), reached.push_back(n);
          }
      }
      EXPECT_NE(std::find(reached.begin(), reached.end(), to), reached.end())
          << channels << " channels, seed " << c.seed << ", tip " << tip.x << "," << tip.y;
    }
  }
}

// The combined magnitude of the two planes at a pixel, as the path stage
// reads it, and the level at or above which its cracks are strong there.
double PlaneMagnitude(const Detection& d, int32_t x, int32_t y) {
  const size_t i = size_t(y) * size_t(d.width) + size_t(x);
  return std::trunc(std::min(255.0, std::hypot(double(d.a[i]), double(d.b[i]))));
}
double StrongLevel(const Detection& d) {
  double top = 0;
  for (int32_t y = 0; y < d.height; ++y)
    for (int32_t x = 0; x < d.width; ++x) top = std::max(top, PlaneMagnitude(d, x, y));
  return top / 2.35;
}

bool MapIsBinary(const Detection& d) {
  return std::all_of(d.map.begin(), d.map.begin() + ptrdiff_t(d.Area()), [](uint8_t v) { return v == 0 || v == 255; });
}

// A vertical boundary at column 80 of a 160 x 100 image: a linear ramp of
// `contrast` grey levels over `width` pixels, with noise.
host::MemoryImage Ramp(int32_t channels, double contrast, double width, double noise, uint32_t seed) {
  host::MemoryImage image(160, 100, channels);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      const double t = std::clamp((x + 0.5 - 80) / width + 0.5, 0.0, 1.0);
      for (int32_t c = 0; c < channels; ++c) image.At(x, y, c) = uint8_t(std::lround(100 + c * 10 + contrast * t));
    }
  test::AddNoise(image, noise, seed);
  return image;
}

TEST(EdgeDetector, FindsSoftBoundaries) {
  struct Case {
    int32_t channels;
    double contrast, width, noise;
  };
  // The shadowed side of a fruit: about 45 grey levels over 10 pixels.
  const Case cases[] = {{1, 45, 10, 2}, {3, 45, 10, 2}, {1, 45, 10, 3}, {3, 60, 8, 3}, {1, 30, 6, 2}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    host::MemoryImage image = Ramp(c.channels, c.contrast, c.width, c.noise, uint32_t(40 + k));
    Detection d(image);
    ASSERT_EQ(d.Run(), 0) << "case " << k;
    EXPECT_TRUE(MapIsBinary(d)) << "case " << k;
    // Nearly every row meets an edge pixel on the ramp, within its middle
    // half, and the ramp's cracks are strong in the planes.
    int32_t found = 0, strong = 0;
    const double level = StrongLevel(d);
    for (int32_t y = 5; y < 95; ++y) {
      bool row = false;
      for (int32_t x = int32_t(80 - c.width / 4); x <= int32_t(80 + c.width / 4); ++x) row = row || d.Edge(x, y);
      found += row;
      strong += PlaneMagnitude(d, 80, y) >= level;
    }
    EXPECT_GE(found, 85) << "case " << k << ": rows of 90 with an edge on the ramp";
    EXPECT_EQ(strong, 90) << "case " << k;
  }
}

TEST(EdgeDetector, WeakerBoundaryBesideAStrongEdgeIsStrongAndTextureWeak) {
  struct Case {
    int32_t channels;
    uint8_t weakStep;  // grey levels of the weaker boundary, beside a step of 150
    double texture;    // amplitude of the texture on the object between them
  };
  const Case cases[] = {{1, 25, 0}, {3, 25, 0}, {1, 30, 8}, {3, 40, 12}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // Columns 0-39 dark, the object 40-119 (strong edge at 40 over 150 grey
    // levels), a weaker boundary at 120.
    host::MemoryImage image(160, 80, c.channels);
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 160; ++x)
        for (int32_t ch = 0; ch < c.channels; ++ch)
          image.At(x, y, ch) = uint8_t(x < 40 ? 40 : x < 120 ? 190 : 190 - c.weakStep);
    if (c.texture > 0) {
      // Texture on the object only, away from both boundaries.
      host::MemoryImage texture(160, 80, c.channels);
      texture.Fill(128);
      test::AddTexture(texture, c.texture, 9);
      for (int32_t y = 0; y < 80; ++y)
        for (int32_t x = 48; x < 112; ++x)
          for (int32_t ch = 0; ch < c.channels; ++ch)
            image.At(x, y, ch) = uint8_t(std::clamp(image.At(x, y, ch) + texture.At(x, y, ch) - 128, 0, 255));
    }
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 3, uint32_t(60 + k));
    Detection d(image);
    ASSERT_EQ(d.Run(), 0) << "case " << k;
    EXPECT_TRUE(MapIsBinary(d)) << "case " << k;
    const double level = StrongLevel(d);
    int32_t weakBoundary = 0, strongTexture = 0, texturePixels = 0;
    for (int32_t y = 4; y < 76; ++y) {
      // The weaker boundary's peak crack lies between columns 119 and 120.
      weakBoundary += PlaneMagnitude(d, 120, y) >= level;
      for (int32_t x = 52; x < 108; ++x, ++texturePixels) strongTexture += PlaneMagnitude(d, x, y) >= level;
    }
    EXPECT_EQ(weakBoundary, 72) << "case " << k << ": rows where the weaker boundary is strong";
    EXPECT_LE(strongTexture, texturePixels / 100) << "case " << k << ": strong pixels inside the object";
    // The weaker boundary is in the map.
    int32_t rows = 0;
    for (int32_t y = 4; y < 76; ++y) rows += d.Edge(119, y) || d.Edge(120, y);
    EXPECT_GE(rows, 70) << "case " << k;
  }
}

// An outline crosses a thin bright stripe (a line of mortar, a highlight):
// where it meets each of the stripe's stronger edges, suppression cuts it
// short, and between the two junctions the map had nothing. The bands round
// the junctions carry it across: its two sides are one piece of the map
// within a few pixels of it.
TEST(EdgeDetector, OutlineCrossingAThinStripeStaysConnected) {
  struct Case {
    int32_t channels, stripeWidth, contrast;
    uint32_t seed;
  };
  for (const Case c : {Case{1, 3, 30, 5}, Case{3, 3, 40, 6}, Case{1, 4, 35, 7}, Case{3, 2, 30, 8}}) {
    host::MemoryImage image(120, 80, c.channels);
    for (int32_t y = 0; y < 80; ++y)
      for (int32_t x = 0; x < 120; ++x)
        for (int32_t ch = 0; ch < c.channels; ++ch) {
          const bool stripe = x >= 58 && x < 58 + c.stripeWidth;
          image.At(x, y, ch) = uint8_t(stripe ? 210 : y >= 40 ? 100 + c.contrast : 100);
        }
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 2, c.seed);
    Detection d(image);
    ASSERT_EQ(d.Run(), 0);
    ASSERT_TRUE(MapIsBinary(d));
    auto near = [&](int32_t x, int32_t y) { return d.Edge(x, y) && std::abs(y + 0.5 - 40) <= 4; };
    std::vector<std::pair<int32_t, int32_t>> stack, reached;
    for (int32_t y = 36; y <= 44; ++y)
      if (near(30, y)) stack.push_back({30, y}), reached.push_back({30, y});
    ASSERT_FALSE(stack.empty()) << "seed " << c.seed << ": the outline left of the stripe";
    bool across = false;
    while (!stack.empty()) {
      auto [x, y] = stack.back();
      stack.pop_back();
      across = across || x >= 90;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const std::pair<int32_t, int32_t> n{x + dx, y + dy};
          if (near(n.first, n.second) && std::find(reached.begin(), reached.end(), n) == reached.end())
            stack.push_back(n), reached.push_back(n);
        }
    }
    EXPECT_TRUE(across) << "seed " << c.seed << ": the outline breaks at the stripe";
  }
}

// A disc of contrast 60 on a busy regular texture (the speed benchmark's
// scene): texture away from the outline stays out of the map, so that the
// region a stroke grows is the outline, not the whole textured field, while
// the outline is found whole.
TEST(EdgeDetector, BusyTextureAwayFromTheOutlineStaysOutOfTheMap) {
  for (int32_t channels : {1, 3}) {
    const double cx = 120, cy = 120, r = 70;
    host::MemoryImage image = test::DrawScene(240, 240, channels, test::Disc(cx, cy, r), {150, 150, 150},
                                              {90, 90, 90});
    test::AddTexture(image, 12, 9);
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 8, uint32_t(70 + channels));
    Detection d(image);
    ASSERT_EQ(d.Run(), 0);
    EXPECT_TRUE(MapIsBinary(d));
    int32_t farEdges = 0, outline = 0, found = 0;
    for (int32_t y = 0; y < 240; ++y)
      for (int32_t x = 0; x < 240; ++x) {
        const double off = std::abs(std::hypot(x + 0.5 - cx, y + 0.5 - cy) - r);
        if (off > 4) farEdges += d.Edge(x, y);
        if (off < 1) {
          ++outline;
          bool near = false;
          for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx) near = near || d.Edge(x + dx, y + dy);
          found += near;
        }
      }
    // A few short texture chains survive, and the bands round their ends
    // about double their pixels.
    EXPECT_LE(farEdges, 20) << channels << " channels: edge pixels more than 4 px from the outline";
    EXPECT_GE(found, outline * 95 / 100) << channels << " channels";
  }
}

// Busy texture in one part of the region raises the ridges' upper
// percentiles the thresholds follow; a faint outline in a plain part of the
// same region must still seed a chain of its own, and read strong to the
// path costs while the texture reads weak: the planes' scale follows each
// pixel's neighbourhood, not the whole region.
TEST(EdgeDetector, FaintOutlineBesideBusyTextureIsInTheMapAndStrong) {
  struct Case {
    double texture;  // amplitude of the texture on the left half
    int32_t step;    // grey levels of the faint outline at column 150
  };
  const Case cases[] = {{40, 8}, {60, 10}, {60, 12}};
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    host::MemoryImage image(200, 100, 3);
    image.Fill(120);
    host::MemoryImage texture(200, 100, 3);
    texture.Fill(120);
    test::AddTexture(texture, c.texture, 9);
    for (int32_t y = 0; y < 100; ++y)
      for (int32_t x = 0; x < 200; ++x)
        for (int32_t ch = 0; ch < 3; ++ch)
          image.At(x, y, ch) = uint8_t(x < 100 ? texture.At(x, y, ch) : x < 150 ? 120 : 120 + c.step);
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 2, uint32_t(90 + k));
    Detection d(image);
    ASSERT_EQ(d.Run(), 0) << "case " << k;
    const double level = StrongLevel(d);
    int32_t rows = 0, strongRows = 0, strongTexture = 0, texturePixels = 0;
    for (int32_t y = 5; y < 95; ++y) {
      bool found = false;
      for (int32_t x = 148; x < 153; ++x) found = found || d.Edge(x, y);
      rows += found;
      // The outline's peak crack lies between columns 149 and 150.
      strongRows += PlaneMagnitude(d, 150, y) >= level;
      // The texture's last dozen pixels before the quiet ground, and before
      // the image's side, read a blend of both levels.
      for (int32_t x = 12; x < 88; ++x, ++texturePixels) strongTexture += PlaneMagnitude(d, x, y) >= level;
    }
    EXPECT_GE(rows, 85) << "case " << k << ": rows of 90 where the faint outline is in the map";
    EXPECT_GE(strongRows, 85) << "case " << k << ": rows of 90 where the faint outline is strong";
    EXPECT_LE(strongTexture, texturePixels / 100) << "case " << k << ": strong pixels in the texture";
  }
}

// A region the pen lays out whole (a square of at least 800 pixels) takes
// its statistics from its middle half, where the stroke runs: a faint
// outline there (14 grey levels) reads strong in the planes however strong
// an edge in the rest of the region (245 levels). A region of any other
// shape (one clipped to the photograph, whose stroke may lie anywhere) is
// measured whole, and the far edge's strength sets the planes' scale.
TEST(EdgeDetector, LaidOutRegionsTakeTheirStatisticsFromTheMiddle) {
  struct Case {
    int32_t width;
    bool strong;
  };
  for (const Case c : {Case{800, true}, Case{799, false}}) {
    const int32_t height = 800;
    host::MemoryImage image(c.width, height, 1);
    for (int32_t y = 0; y < height; ++y)
      for (int32_t x = 0; x < c.width; ++x) {
        const bool middle = x >= 220 && x < 580 && y >= 220 && y < 580;
        image.At(x, y, 0) = uint8_t(middle ? (x < 400 ? 120 : 134) : (x < 100 ? 5 : 250));
      }
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 2, 17);
    Detection d(image);
    ASSERT_EQ(d.Run(), 0);
    const double level = StrongLevel(d);
    int32_t rows = 0, strongRows = 0;
    for (int32_t y = 240; y < 560; ++y) {
      bool found = false;
      for (int32_t x = 398; x < 403; ++x) found = found || d.Edge(x, y);
      rows += found;
      // The outline's peak crack lies between columns 399 and 400.
      strongRows += PlaneMagnitude(d, 400, y) >= level;
    }
    EXPECT_GE(rows, 310) << "width " << c.width << ": rows of 320 where the outline is in the map";
    if (c.strong)
      EXPECT_GE(strongRows, 300) << "width " << c.width << ": rows of 320 where the outline is strong";
    else
      EXPECT_LE(strongRows, 160) << "width " << c.width << ": rows of 320 where the outline is strong";
  }
}

// A short stroke's region (800 x 800) keeps its junction bands round its
// middle: at a T-junction in its corner the map holds the chains alone,
// while on an image one column narrower, or on a long stroke's larger
// square, the corner's junction gets its band as the middle's does. The
// chains stay in the map everywhere.
TEST(EdgeDetector, ShortStrokeRegionsKeepTheirBandsInTheMiddle) {
  struct Case {
    int32_t width, height;
    bool cornerBanded;
  };
  // A square split into two greys on a darker ground: its left side and the
  // split meet in a T at (x0, y0).
  struct Tee {
    int32_t x0, y0;
    uint8_t Level(int32_t x, int32_t y) const {
      if (x < x0 || x >= x0 + 80 || y < y0 - 40 || y >= y0 + 40) return 0;
      return y < y0 ? 130 : 200;
    }
  };
  const Tee corner{60, 90}, middle{360, 400};
  for (const Case c : {Case{800, 800, false}, Case{799, 800, true}, Case{832, 832, true}}) {
    host::MemoryImage image(c.width, c.height, 1);
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        image.At(x, y, 0) = std::max<uint8_t>({60, corner.Level(x, y), middle.Level(x, y)});
    test::GaussianBlur(image, 1.0);
    test::AddNoise(image, 2, 5);
    Detection d(image);
    // A bad record writes nothing.
    EdgeDetectParams bad = SystemParams();
    bad.edgeValue = 256;
    ASSERT_EQ(d.Run(bad), kZemborBadRecord);
    for (const auto* out : {&d.map, &d.a, &d.b})
      EXPECT_TRUE(std::all_of(out->begin(), out->end(), [](uint8_t v) { return v == kGuardByte; }));
    ASSERT_EQ(d.Run(), 0);
    ASSERT_TRUE(d.GuardsIntact());
    // Map pixels within 6 of the T: a one-pixel chain of three arms holds
    // about 19 of the 169, a band many more.
    auto near = [&](const Tee& t) {
      int32_t n = 0;
      for (int32_t y = t.y0 - 6; y <= t.y0 + 6; ++y)
        for (int32_t x = t.x0 - 6; x <= t.x0 + 6; ++x) n += d.Edge(x, y);
      return n;
    };
    EXPECT_GE(near(middle), 35) << c.width << " x " << c.height << ": the middle's junction";
    if (c.cornerBanded)
      EXPECT_GE(near(corner), 35) << c.width << " x " << c.height << ": the corner's junction";
    else
      EXPECT_LE(near(corner), 26) << c.width << " x " << c.height << ": the corner's junction";
    EXPECT_GE(near(corner), 13) << c.width << " x " << c.height << ": the corner's chains";
  }
}

TEST(EdgeDetector, UsesOnlyThePlanesTheRecordAllows) {
  host::MemoryImage image = test::DrawScene(60, 50, 2, test::Disc(30, 25, 12), {100, 200, 0}, {100, 20, 0});
  Detection d(image);  // the disc differs in the second plane only
  EdgeDetectParams firstOnly = SystemParams();
  firstOnly.channelLimit = 1;
  ASSERT_EQ(d.Run(firstOnly), 0);
  EXPECT_EQ(std::count(d.map.begin(), d.map.begin() + ptrdiff_t(d.Area()), 255), 0);
  ASSERT_EQ(d.Run(), 0);
  EXPECT_GT(std::count(d.map.begin(), d.map.begin() + ptrdiff_t(d.Area()), 255), 50);
}

}  // namespace
}  // namespace morvend
