// Whole calls through Morvend.dll on scenes with known outlines, chained as an
// editor chains them.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <ostream>

#include "support/scenes.h"
#include "support/test_support.h"

namespace morvend {
namespace {

namespace fs = std::filesystem;
constexpr double kPi = 3.14159265358979323846;

struct Shape {
  const char* name;
  test::Inside inside;
  std::function<double(Point2d)> distance;  // to the true outline
  std::function<Point2d(double)> along;     // outline point at parameter 0..1
};

Shape DiscShape() {
  return {"disc", test::Disc(160, 150, 90), [](Point2d p) { return test::DistanceToCircle(p, 160, 150, 90); },
          [](double t) { return Point2d{160 + 90 * std::cos(2 * kPi * t), 150 + 90 * std::sin(2 * kPi * t)}; }};
}

std::vector<Point2d> RectangleOutline() { return {{70, 60}, {250, 60}, {250, 230}, {70, 230}}; }
std::vector<Point2d> TriangleOutline() { return {{160, 40}, {270, 240}, {50, 240}}; }

Point2d AlongPolygon(const std::vector<Point2d>& v, double t) {
  double total = 0;
  for (size_t i = 0; i < v.size(); ++i) total += std::hypot(v[(i + 1) % v.size()].x - v[i].x, v[(i + 1) % v.size()].y - v[i].y);
  double s = std::fmod(t, 1.0) * total;
  for (size_t i = 0;; ++i) {
    const Point2d a = v[i % v.size()], b = v[(i + 1) % v.size()];
    const double l = std::hypot(b.x - a.x, b.y - a.y);
    if (s <= l) return {a.x + (b.x - a.x) * s / l, a.y + (b.y - a.y) * s / l};
    s -= l;
  }
}

Shape PolygonShape(const char* name, std::vector<Point2d> v) {
  return {name, test::Polygon(v), [v](Point2d p) { return test::DistanceToPolygon(p, v); },
          [v](double t) { return AlongPolygon(v, t); }};
}

struct Scene {
  Shape shape;
  int32_t channels;
  bool greyEdges;
  bool textured;
};

host::MemoryImage Render(const Scene& s) {
  host::MemoryImage image = test::DrawScene(320, 300, s.channels, s.shape.inside, {170, 150, 120}, {90, 100, 80});
  if (s.textured) test::AddTexture(image, 16, 13);
  test::GaussianBlur(image, 1.0);
  test::AddNoise(image, 6, 99);
  return image;
}

IntPoint Pixel(Point2d p) { return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))}; }

double WorstDistance(const std::vector<Point2d>& chain, const Shape& shape) {
  double worst = 0;
  for (const Point2d& p : test::SampleChain(chain, 24)) worst = std::max(worst, shape.distance(p));
  return worst;
}

const Scene kScenes[] = {
    {DiscShape(), 1, false, false},
    {DiscShape(), 3, true, true},
    {PolygonShape("rectangle", RectangleOutline()), 3, false, true},
    {PolygonShape("rectangle", RectangleOutline()), 1, true, false},
    {PolygonShape("triangle", TriangleOutline()), 3, false, false},
    {PolygonShape("triangle", TriangleOutline()), 1, true, true},
};

class EndToEnd : public ::testing::TestWithParam<Scene> {};

TEST_P(EndToEnd, StrokesFollowTheOutlineAndChainIntoOneClosedPath) {
  const Scene& scene = GetParam();
  test::SmearHarness h(Render(scene), test::ThisTestModuleFolder());
  const int32_t pieces = 8;
  std::vector<Point2d> chain;
  for (int32_t i = 0; i < pieces; ++i) {
    SmearParams params = test::SmearHarness::Stroke(0, 0, 0, 0);
    params.strokeStart = Pixel(scene.shape.along(0.02 + double(i) / pieces));
    params.strokeEnd = Pixel(scene.shape.along(0.02 + double(i + 1) / pieces));
    params.greyEdges = scene.greyEdges;
    params.closePath = i + 1 == pieces;
    PathVector path = host::NodesFromChain(chain);
    host::HostResult result;
    result.chain = chain;
    ASSERT_EQ(h.Call(params, path, result), kMorvendOk) << scene.shape.name << " stroke " << i;
    result.Commit();
    ASSERT_GE(result.chain.size(), 4u);
    ASSERT_EQ((result.chain.size() - 1) % 3, 0u);
    // The first stroke runs along a side; later ones round sharp corners,
    // which the blur of the scene and of the detector round by up to a pixel
    // or two. On texture, the edge map's bands round the ends and junctions
    // of texture edges beside a corner let the route cut its tip by up to
    // about four.
    EXPECT_LE(WorstDistance(result.chain, scene.shape), i == 0 ? 1.5 : scene.textured ? 4.0 : 2.5)
        << scene.shape.name << " stroke " << i;
    if (!chain.empty() && !params.closePath) {
      // The path grows from the same start (closing may move the start onto
      // the smooth link between the two ends).
      EXPECT_GT(result.chain.size(), chain.size() - 6) << "stroke " << i;
      EXPECT_NEAR(result.chain[0].x, chain[0].x, 1e-9);
      EXPECT_NEAR(result.chain[0].y, chain[0].y, 1e-9);
    }
    chain = result.chain;
  }
  EXPECT_DOUBLE_EQ(chain.front().x, chain.back().x);
  EXPECT_DOUBLE_EQ(chain.front().y, chain.back().y);
  EXPECT_EQ(h.allocator.LeakReport(), "");
}

void PrintTo(const Scene& s, std::ostream* os) {
  *os << s.shape.name << ", " << s.channels << " channel(s)" << (s.greyEdges ? ", grey edges" : "")
      << (s.textured ? ", textured" : "");
}

std::string SceneName(const ::testing::TestParamInfo<Scene>& info) {
  const Scene& s = info.param;
  return std::string(s.shape.name) + "_" + std::to_string(s.channels) + "channel" +
         (s.greyEdges ? "_grey" : "_direct") + (s.textured ? "_textured" : "_flat");
}

INSTANTIATE_TEST_SUITE_P(Scenes, EndToEnd, ::testing::ValuesIn(kScenes), SceneName);

std::vector<Point2d> Marker() { return {{1, 1}, {2, 2}, {3, 3}, {4, 4}}; }

// How many requests setup makes: a call whose detector fails at once, on
// the direct path, where the edge stage itself asks for nothing.
int64_t SetupRequests(const std::string& failingDetectorFolder, const Scene& scene,
                      SmearParams params) {
  test::SmearHarness h(Render(scene), failingDetectorFolder);
  params.greyEdges = 0;
  PathVector path;
  host::HostResult result;
  EXPECT_EQ(h.Call(params, path, result), kMorvendDetectorFailed);
  return h.allocator.Requests();
}

TEST(EndToEndFailures, EveryCodeIsReachedAndLeavesTheResultAlone) {
  const std::string folder = test::ThisTestModuleFolder();
  const std::string failingDetector = test::FreshWorkFolder("e2e-failing-detector");
  fs::copy_file(folder + "Morvend.dll", failingDetector + "Morvend.dll");
  fs::copy_file(folder + "Strevolin.dll", failingDetector + "Strevolin.dll");
  fs::copy_file(std::string(MORVEND_FIXTURE_DIR) + "/FailingDetector.dll", failingDetector + "Zembor_MorvendEdge.dll");

  const Scene disc{DiscShape(), 3, false, false};
  const SmearParams alongTop = test::SmearHarness::Stroke(110, 75, 210, 75);
  const int64_t setupRequests = SetupRequests(failingDetector, disc, alongTop);
  struct Case {
    const char* what;
    int32_t code;
    std::string folder;
    bool blank;
    std::function<void(SmearParams&, test::SmearHarness&)> spoil;
  } cases[] = {
      {"refused working buffer", kMorvendAllocatorRefused, folder, false,
       [setupRequests](SmearParams& p, test::SmearHarness& h) {
         p.greyEdges = 1;
         h.allocator.RefuseRequest(setupRequests + 1);  // the edge stage's first
       }},
      {"detector failure", kMorvendDetectorFailed, failingDetector, false, [](SmearParams&, test::SmearHarness&) {}},
      {"no edge near the stroke", kMorvendNoContour, folder, true, [](SmearParams&, test::SmearHarness&) {}},
      {"start window outside the image", kMorvendEmptyWindow, folder, false,
       [](SmearParams& p, test::SmearHarness&) { p.strokeStart = {-60, 75}; }},
      {"no route: both ends on one pixel", kMorvendNoRoute, folder, false,
       [](SmearParams& p, test::SmearHarness&) { p.strokeEnd = p.strokeStart = {160, 60}; }},
      {"no corner window", kMorvendFailure, folder, false, [](SmearParams& p, test::SmearHarness&) { p.cornerScale = 0; }},
  };
  for (const Case& k : cases) {
    host::MemoryImage image = k.blank ? host::MemoryImage(320, 300, 3) : Render(disc);
    test::SmearHarness h(std::move(image), k.folder);
    SmearParams params = alongTop;
    k.spoil(params, h);
    PathVector path;
    host::HostResult result;
    result.chain = Marker();
    EXPECT_EQ(h.Call(params, path, result), k.code) << k.what;
    ASSERT_NE(result.holder.produced, nullptr);
    EXPECT_EQ(result.holder.produced->size(), 4u) << k.what;
    EXPECT_EQ((*result.holder.produced)[3].x, 4) << k.what;
    EXPECT_EQ(h.allocator.LeakReport(), "") << k.what;
  }
}

// The strokes of a closed outline of the disc, as an editor chains them.
SmearParams DiscStroke(int32_t i, int32_t pieces) {
  const Shape disc = DiscShape();
  SmearParams params = test::SmearHarness::Stroke(0, 0, 0, 0);
  params.strokeStart = Pixel(disc.along(0.02 + double(i) / pieces));
  params.strokeEnd = Pixel(disc.along(0.02 + double(i + 1) / pieces));
  params.closePath = i + 1 == pieces;
  return params;
}

// One editor session: each call continues the path that the last delivered
// call left.
struct Session {
  explicit Session(const std::string& folder) : h(Render({DiscShape(), 1, false, false}), folder) {}
  int32_t Call(const SmearParams& params) {
    PathVector path = host::NodesFromChain(chain);
    host::HostResult result;
    result.chain = chain;
    const int32_t code = h.Call(params, path, result);
    if (code == kMorvendOk) {
      result.Commit();
      chain = result.chain;
    }
    return code;
  }
  // A click on the path's last anchor: no route from a pixel to itself.
  SmearParams ClickOnTheEnd() const {
    const IntPoint end = Pixel(chain.back());
    return test::SmearHarness::Stroke(end.x, end.y, end.x, end.y);
  }
  test::SmearHarness h;
  std::vector<Point2d> chain;
};

void ExpectSameChain(const std::vector<Point2d>& a, const std::vector<Point2d>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << "point " << i;
    EXPECT_EQ(a[i].y, b[i].y) << "point " << i;
  }
}

std::vector<uint8_t> RecordBytes(const SmearParams& p) {
  std::vector<uint8_t> bytes;
  for (int32_t v : {p.strokeStart.x, p.strokeStart.y, p.strokeEnd.x, p.strokeEnd.y})
    for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
  return bytes;
}

TEST(EndToEndStrokeRecord, HoldsTheLastDeliveredStroke) {
  const std::string folder = test::PrivateModuleFolder(MORVEND_TEST_NAME "-record");
  const std::string record = folder + "Recording Info.dat";
  Session session(folder);
  const SmearParams first = DiscStroke(0, 8);
  ASSERT_EQ(session.Call(first), kMorvendOk);
  EXPECT_EQ(test::ReadFileBytes(record), RecordBytes(first));

  // Calls that fail, before and after joining, leave the record as it was.
  host::MemoryImage blank(320, 300, 1);
  test::SmearHarness b(std::move(blank), folder);
  PathVector none;
  host::HostResult ignored;
  EXPECT_EQ(b.Call(test::SmearHarness::Stroke(20, 20, 40, 20), none, ignored), kMorvendNoContour);
  EXPECT_EQ(test::ReadFileBytes(record), RecordBytes(first));
  EXPECT_EQ(session.Call(session.ClickOnTheEnd()), kMorvendNoRoute);
  EXPECT_EQ(test::ReadFileBytes(record), RecordBytes(first));
}

// Three strokes along the disc, then one that turns back from the path's
// end to the middle of the last stroke, where the record of the last stroke
// decides how much of the path drawn so far is kept from it. How the pen
// answers a turn back depends on the edge map round the path, so the tests
// compare sessions with each other, not with one code.
std::vector<SmearParams> StrokesThatTurnBack() {
  SmearParams back = test::SmearHarness::Stroke(0, 0, 0, 0);
  back.strokeStart = DiscStroke(2, 8).strokeEnd;
  back.strokeEnd = Pixel(DiscShape().along(0.02 + 2.5 / 8));
  return {DiscStroke(0, 8), DiscStroke(1, 8), DiscStroke(2, 8), back};
}

// What one call left: its code and the session's path after it.
struct Outcome {
  int32_t code;
  std::vector<Point2d> chain;
};

// Runs the strokes in a session, calling `before` ahead of each; the
// strokes along the disc must deliver.
template <class Before>
std::vector<Outcome> RunTurnBack(Session& session, Before&& before) {
  std::vector<Outcome> outcomes;
  const std::vector<SmearParams> strokes = StrokesThatTurnBack();
  for (size_t i = 0; i < strokes.size(); ++i) {
    before(i);
    outcomes.push_back({session.Call(strokes[i]), session.chain});
    if (i + 1 < strokes.size()) {
      EXPECT_EQ(outcomes.back().code, kMorvendOk) << "stroke " << i;
    }
  }
  return outcomes;
}

void ExpectSameOutcomes(const std::vector<Outcome>& a, const std::vector<Outcome>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("stroke " + std::to_string(i));
    EXPECT_EQ(a[i].code, b[i].code);
    ExpectSameChain(a[i].chain, b[i].chain);
  }
}

// A failed call must not change how far the next one walks back along the
// path: the same strokes with and without a failed click between them give
// the same outcomes.
TEST(EndToEndStrokeRecord, AFailedCallLeavesTheNextCallAsItWas) {
  Session plain(test::PrivateModuleFolder(MORVEND_TEST_NAME "-plain"));
  Session clicked(test::PrivateModuleFolder(MORVEND_TEST_NAME "-clicked"));
  const std::vector<Outcome> a = RunTurnBack(plain, [](size_t) {});
  const std::vector<Outcome> b = RunTurnBack(clicked, [&](size_t) {
    if (!clicked.chain.empty()) {
      ASSERT_EQ(clicked.Call(clicked.ClickOnTheEnd()), kMorvendNoRoute);
    }
  });
  ExpectSameOutcomes(a, b);
}

// Program Files is not writable for a normal user; here a folder stands
// where the record's file would be. The strokes still give the same path.
TEST(EndToEndStrokeRecord, AnUnwritableModuleFolderGivesTheSamePaths) {
  const std::string writable = test::PrivateModuleFolder(MORVEND_TEST_NAME "-writable");
  const std::string unwritable = test::PrivateModuleFolder(MORVEND_TEST_NAME "-unwritable");
  fs::create_directory(unwritable + "Recording Info.dat");
  Session a(writable), b(unwritable);
  ExpectSameOutcomes(RunTurnBack(a, [](size_t) {}), RunTurnBack(b, [](size_t) {}));
  EXPECT_TRUE(fs::is_directory(unwritable + "Recording Info.dat"));
}

}  // namespace
}  // namespace morvend
