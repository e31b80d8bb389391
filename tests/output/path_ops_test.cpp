// The path library's Bezier operations, called the way Morvend calls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <limits>
#include <vector>

#include "entry/path_library.h"
#include "library_doubles.h"
#include "strevolin.h"

namespace morvend::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Point2d Bezier(const std::vector<Point2d>& s, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
          a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y};
}

// Reference arc length by a fine polyline.
double PolylineLength(const std::vector<Point2d>& s) {
  constexpr int kSteps = 200000;
  double length = 0;
  Point2d previous = s[0];
  for (int i = 1; i <= kSteps; ++i) {
    const Point2d p = Bezier(s, static_cast<double>(i) / kSteps);
    length += std::hypot(p.x - previous.x, p.y - previous.y);
    previous = p;
  }
  return length;
}

double Cross(Point2d a, Point2d b) { return a.x * b.y - a.y * b.x; }
double Dot(Point2d a, Point2d b) { return a.x * b.x + a.y * b.y; }
Point2d Sub(Point2d a, Point2d b) { return {a.x - b.x, a.y - b.y}; }
double Length(Point2d a) { return std::hypot(a.x, a.y); }

std::vector<Point2d> Split(std::vector<Point2d> segment, double length = 30.0, int32_t mode = 0) {
  std::vector<Point2d> out;
  const int32_t code = SplitBezier(&segment, length, mode, CallerHolder(out));
  EXPECT_EQ(code, 1);
  return out;
}

const std::vector<Point2d> kLongS{{0, 0}, {40, 80}, {120, -60}, {160, 20}};

TEST(SplitBezierTest, CutsThirtyPixelsOfArcBeforeTheEnd) {
  const std::vector<Point2d> halves = Split(kLongS);
  ASSERT_EQ(halves.size(), 7u);
  EXPECT_DOUBLE_EQ(halves[0].x, kLongS[0].x);
  EXPECT_DOUBLE_EQ(halves[6].y, kLongS[3].y);
  const std::vector<Point2d> tail(halves.begin() + 3, halves.end());
  EXPECT_NEAR(PolylineLength(tail), 30.0, 1e-3);
  EXPECT_NEAR(PolylineLength(kLongS) - PolylineLength({halves.begin(), halves.begin() + 4}), 30.0,
              1e-3);
}

TEST(SplitBezierTest, HalvesReproduceTheOriginalCurve) {
  const std::vector<Point2d> halves = Split(kLongS);
  ASSERT_EQ(halves.size(), 7u);
  const double t = Length(Sub(halves[1], kLongS[0])) / Length(Sub(kLongS[1], kLongS[0]));
  const std::vector<Point2d> head(halves.begin(), halves.begin() + 4);
  const std::vector<Point2d> tail(halves.begin() + 3, halves.end());
  for (double u = 0; u <= 1.0; u += 0.125) {
    const Point2d a = Bezier(head, u), b = Bezier(kLongS, t * u);
    const Point2d c = Bezier(tail, u), d = Bezier(kLongS, t + (1 - t) * u);
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    EXPECT_NEAR(c.x, d.x, 1e-9);
    EXPECT_NEAR(c.y, d.y, 1e-9);
  }
}

TEST(SplitBezierTest, ShortSegmentIsCutAtItsArcLengthMidpoint) {
  const std::vector<Point2d> shortCurve{{0, 0}, {5, 20}, {30, 20}, {40, 0}};  // ~55 px
  ASSERT_LT(PolylineLength(shortCurve), 60.0);
  const std::vector<Point2d> halves = Split(shortCurve);
  ASSERT_EQ(halves.size(), 7u);
  EXPECT_NEAR(PolylineLength({halves.begin(), halves.begin() + 4}),
              PolylineLength({halves.begin() + 3, halves.end()}), 1e-3);
}

TEST(SplitBezierTest, RefusesWhatItCannotCut) {
  struct Case {
    const char* name;
    std::vector<Point2d> segment;
    double length;
    int32_t mode;
  };
  const std::vector<Case> cases{
      {"three points", {{0, 0}, {1, 1}, {2, 2}}, 30.0, 0},
      {"NaN point", {{0, 0}, {kNaN, 1}, {2, 2}, {3, 3}}, 30.0, 0},
      {"infinite point", {{0, 0}, {1, 1}, {2, kInf}, {3, 3}}, 30.0, 0},
      {"infinite length", kLongS, kInf, 0},
      {"zero length", kLongS, 0.0, 0},
      {"unknown mode", kLongS, 30.0, 1},
  };
  for (Case c : cases) {
    std::vector<Point2d> out;
    EXPECT_EQ(SplitBezier(&c.segment, c.length, c.mode, CallerHolder(out)), 0) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  std::vector<Point2d> out;
  EXPECT_EQ(SplitBezier(nullptr, 30.0, 0, CallerHolder(out)), 0);
  std::vector<Point2d> segment = kLongS;
  EXPECT_EQ(SplitBezier(&segment, 30.0, 0, ResultHolder<Point2d>{&out, nullptr, nullptr, nullptr}),
            0);
}

const std::vector<Point2d> kFitted{{2, 1}, {20, 10}, {60, 10}, {90, 0}};
const Point2d kAnchor{0, 0};

std::vector<Point2d> Fix(Point2d handle, int32_t smooth, std::vector<Point2d> segment = kFitted) {
  std::vector<Point2d> out;
  EXPECT_EQ(BezierFixed(&segment, kAnchor, handle, smooth, 15.0, CallerHolder(out)), 1);
  return out;
}

TEST(BezierFixedTest, SmoothSegmentStartsAtTheAnchorWithItsHandleAlongTheJoinHandle) {
  struct Case {
    const char* name;
    std::vector<Point2d> segment;
    Point2d handle;
    double reach;  // the longest the handle may be
    bool full;     // the handle takes the whole reach
  };
  const std::vector<Case> cases{
      // The fitted handle (18, 9) reaches 18 pixels along x.
      {"fitted handle's reach", kFitted, {10, 0}, 18.0, false},
      // Along y only 9 pixels of it point the node's way: the reach is 15.
      {"minimum reach", kFitted, {0, 3}, 15.0, false},
      // A backwards fitted handle (a hairpin) still leaves the node smooth.
      {"backwards fitted handle", kFitted, {-1, 0}, 15.0, true},
      // So does a segment that ends behind the node, whatever its handle.
      {"end behind the node", {{0, 0}, {1, 2}, {-6, 2}, {-10, 0}}, {1, 0}, 10.0 / 3, true},
      // On a 30-pixel chord the minimum gives way to a third of it.
      {"short chord", {{0, 0}, {0, 0}, {20, 0}, {30, 0}}, {1, 1}, 10.0, false},
  };
  for (const Case& c : cases) {
    const std::vector<Point2d> out = Fix(c.handle, 1, c.segment);
    ASSERT_EQ(out.size(), 4u) << c.name;
    EXPECT_EQ(out[0].x, kAnchor.x) << c.name;
    EXPECT_EQ(out[0].y, kAnchor.y) << c.name;
    const Point2d first = Sub(out[1], out[0]);
    EXPECT_NEAR(Cross(first, c.handle) / Length(c.handle), 0, 1e-9) << c.name;
    EXPECT_GT(Dot(first, c.handle), 0) << c.name;
    EXPECT_LE(Length(first), c.reach + 1e-9) << c.name;
    if (c.full) {
      EXPECT_NEAR(Length(first), c.reach, 1e-9) << c.name;
    }
    ExpectSamePoints({out[2], out[3]}, {c.segment[2], c.segment[3]});
  }
}

// Farthest any point of `a` lies from the curve `b`, both sampled finely.
double Stray(const std::vector<Point2d>& a, const std::vector<Point2d>& b) {
  constexpr int kSteps = 400;
  double worst = 0;
  for (int i = 0; i <= kSteps; ++i) {
    const Point2d p = Bezier(a, static_cast<double>(i) / kSteps);
    double nearest = std::numeric_limits<double>::infinity();
    for (int j = 0; j <= kSteps; ++j)
      nearest = std::min(nearest, Length(Sub(p, Bezier(b, static_cast<double>(j) / kSteps))));
    worst = std::max(worst, nearest);
  }
  return worst;
}

TEST(BezierFixedTest, JoinAlongTheFittedTangentKeepsTheFittedSegment) {
  std::vector<Point2d> segment{kAnchor, {18, 9}, {60, 10}, {90, 0}};
  const std::vector<Point2d> out = Fix({2, 1}, 1, segment);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(out[1].x, 18, 1e-4);
  EXPECT_NEAR(out[1].y, 9, 1e-4);
}

// A route traced round a rounded rectangle: the join node sits where the
// corner's arc meets the straight top side (y = 146), its handle along the
// arc, about 15 degrees off the side; the fitted segment runs straight along
// the side for 180 pixels. Laying the fitted handle's 55 pixels along the
// node's direction bowed the segment 5 pixels off the side.
TEST(BezierFixedTest, JoinAfterARoundedCornerStaysOnTheStraightSide) {
  std::vector<Point2d> segment{{130, 146}, {186.5, 145.2}, {249.4, 146.6}, {309, 146}};
  const Point2d anchor{130.203, 146.909}, handle{8.075, -2.195};
  std::vector<Point2d> out;
  ASSERT_EQ(BezierFixed(&segment, anchor, handle, 1, 15.0, CallerHolder(out)), 1);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_NEAR(Cross(Sub(out[1], out[0]), handle) / Length(handle), 0, 1e-9);
  EXPECT_GT(Dot(Sub(out[1], out[0]), handle), 0);
  for (int i = 0; i <= 100; ++i) EXPECT_LE(std::abs(Bezier(out, i / 100.0).y - 146), 1.0) << i;
  EXPECT_LE(Stray(out, segment), 1.0);
}

TEST(BezierFixedTest, CornerOrHandleFreeJoinMovesTheFittedHandleWithTheStart) {
  for (const auto& [handle, smooth] : {std::pair{Point2d{0, 5}, 0}, {Point2d{0, 0}, 1}}) {
    const std::vector<Point2d> out = Fix(handle, smooth);
    ExpectSamePoints(out, {kAnchor, {18, 9}, kFitted[2], kFitted[3]});
  }
}

TEST(BezierFixedTest, RefusesWhatItCannotMake) {
  struct Case {
    const char* name;
    std::vector<Point2d> segment;
    Point2d anchor, handle;
    int32_t smooth;
    double number;
  };
  const std::vector<Case> cases{
      {"three points", {{0, 0}, {1, 1}, {2, 2}}, kAnchor, {1, 0}, 1, 15.0},
      {"NaN point", {{0, 0}, {1, 1}, {2, kNaN}, {3, 3}}, kAnchor, {1, 0}, 1, 15.0},
      {"NaN anchor", kFitted, {kNaN, 0}, {1, 0}, 1, 15.0},
      {"infinite handle", kFitted, kAnchor, {kInf, 0}, 1, 15.0},
      {"smooth flag 2", kFitted, kAnchor, {1, 0}, 2, 15.0},
      {"negative number", kFitted, kAnchor, {1, 0}, 1, -1.0},
  };
  for (Case c : cases) {
    std::vector<Point2d> out;
    EXPECT_EQ(BezierFixed(&c.segment, c.anchor, c.handle, c.smooth, c.number, CallerHolder(out)),
              0)
        << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  std::vector<Point2d> out;
  EXPECT_EQ(BezierFixed(nullptr, kAnchor, {1, 0}, 1, 15.0, CallerHolder(out)), 0);
}

// A near-closed path: it starts at (0, 0) heading right and ends at (0, 4)
// arriving heading right, with anchors (30, 0) and (-30, 4) beyond.
const std::vector<Point2d> kHead{{30, 0}, {20, -2}, {10, 0}, {0, 0}};  // last point first
const std::vector<Point2d> kTail{{0, 4}, {-10, 4}, {-20, 6}, {-30, 4}};

std::vector<Point2d> Link(std::vector<Point2d> first, std::vector<Point2d> last,
                          double tension = 2.0) {
  std::vector<Point2d> out;
  EXPECT_EQ(BezierSmoothLink2(&first, &last, tension, CallerHolder(out)), 1);
  return out;
}

TEST(BezierSmoothLink2Test, LinksThroughTheEndsMidpointTangentContinuously) {
  const std::vector<Point2d> link = Link(kHead, kTail);
  ASSERT_EQ(link.size(), 7u);
  ExpectSamePoints({link[0], link[1], link[5], link[6]}, {kHead[0], kHead[1], kTail[2], kTail[3]});
  EXPECT_DOUBLE_EQ(link[3].x, 0.0);
  EXPECT_DOUBLE_EQ(link[3].y, 2.0);
  const Point2d leaving = Sub(link[2], link[3]), arriving = Sub(link[3], link[4]);
  EXPECT_NEAR(Cross(leaving, arriving), 0, 1e-9);
  EXPECT_GT(Dot(leaving, arriving), 0);
  EXPECT_GT(leaving.x, 0);  // the path's own travel direction
  // Tension 2: each handle a third of the way to its far anchor.
  EXPECT_NEAR(Length(leaving), Length(Sub(link[0], link[3])) / 3, 1e-9);
  EXPECT_NEAR(Length(arriving), Length(Sub(link[6], link[3])) / 3, 1e-9);
  EXPECT_NEAR(Length(Sub(Link(kHead, kTail, 0.0)[2], link[3])), Length(Sub(link[0], link[3])),
              1e-9);
}

TEST(BezierSmoothLink2Test, OpposedEndsStillLinkTangentContinuously) {
  // The path leaves its start heading right and arrives at its end heading
  // left: the mean of the end directions vanishes.
  const std::vector<Point2d> tail{{0, 4}, {10, 4}, {20, 6}, {-30, 4}};
  const std::vector<Point2d> link = Link(kHead, tail);
  ASSERT_EQ(link.size(), 7u);
  const Point2d leaving = Sub(link[2], link[3]), arriving = Sub(link[3], link[4]);
  EXPECT_NEAR(Cross(leaving, arriving), 0, 1e-9);
  EXPECT_GT(Dot(leaving, arriving), 0);
}

TEST(BezierSmoothLink2Test, AHookAtTheEndDoesNotTiltTheLink) {
  // The traced end arrives through a one-pixel jog: its last handle points
  // 30 degrees up. The link still runs along the path (within 5 degrees).
  const std::vector<Point2d> hooked{{0, 4}, {-1.7, 5}, {-20, 6}, {-30, 4}};
  const std::vector<Point2d> link = Link(kHead, hooked);
  ASSERT_EQ(link.size(), 7u);
  const Point2d leaving = Sub(link[2], link[3]);
  EXPECT_LT(std::abs(std::atan2(leaving.y, leaving.x)), 5 * std::numbers::pi / 180);
}

// An arc of the circle of radius 100 about the origin as one cubic segment.
std::vector<Point2d> Arc(double from, double to) {
  const double k = 4.0 / 3.0 * std::tan((to - from) / 4) * 100;
  const Point2d a{100 * std::cos(from), 100 * std::sin(from)}, b{100 * std::cos(to), 100 * std::sin(to)};
  return {a, {a.x - k * std::sin(from), a.y + k * std::cos(from)}, {b.x + k * std::sin(to), b.y - k * std::cos(to)}, b};
}

TEST(BezierSmoothLink2Test, ClosingACircleKeepsToTheCircle) {
  // A circle drawn from angle 0.02 round to -0.02, its end segments of
  // unequal length: the link through (100, 0) stays on the circle (within a
  // pixel: its handles are a third of the chord, a little short for an arc
  // of 1.2 radians).
  std::vector<Point2d> head = Arc(0.02, 1.2), tail = Arc(-0.4, -0.02);
  std::reverse(head.begin(), head.end());
  std::reverse(tail.begin(), tail.end());
  std::vector<Point2d> link = Link(head, tail);
  ASSERT_EQ(link.size(), 7u);
  for (size_t s = 0; s < 2; ++s)
    for (int k = 0; k <= 32; ++k) {
      const double t = k / 32.0, u = 1 - t;
      const Point2d* p = &link[3 * s];
      const double x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
      const double y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
      EXPECT_NEAR(std::hypot(x, y), 100, 1.0) << "segment " << s << " t " << t;
    }
}

TEST(BezierSmoothLink2Test, RefusesWhatItCannotLink) {
  struct Case {
    const char* name;
    std::vector<Point2d> first, last;
    double tension;
  };
  const std::vector<Point2d> point(4, Point2d{3, 3});
  const std::vector<Case> cases{
      {"short first", {{0, 0}, {1, 1}, {2, 2}}, kTail, 2.0},
      {"short last", kHead, {}, 2.0},
      {"NaN point", kHead, {{0, 4}, {kNaN, 4}, {-20, 6}, {-30, 4}}, 2.0},
      {"negative tension", kHead, kTail, -1.0},
      {"NaN tension", kHead, kTail, kNaN},
      {"no tangent anywhere", point, point, 2.0},
  };
  for (Case c : cases) {
    std::vector<Point2d> out;
    EXPECT_EQ(BezierSmoothLink2(&c.first, &c.last, c.tension, CallerHolder(out)), 0) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
  }
  std::vector<Point2d> out, tail = kTail;
  EXPECT_EQ(BezierSmoothLink2(nullptr, &tail, 2.0, CallerHolder(out)), 0);
}

}  // namespace
}  // namespace morvend::test
