// The path rasteriser: a 4-connected chain from the first anchor's pixel to
// the last one's, close to the curve, refusing input it cannot bound.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "strevolin.h"

namespace morvend {
namespace {

using Chain = std::vector<IntPoint>;

// The return codes the rasteriser documents.
enum RasterCode : int32_t {
  kRasterOk = 0,
  kBadArguments = 1,   // null or empty nodes, a holder without target or commit
  kNotFinite = 2,      // NaN or infinity in a point the path uses
  kTooFar = 3,         // a point beyond 2^24 in x or y
  kTooLong = 4,        // the chain could exceed its position limit
  kRasterFailed = 5,   // memory exhaustion or any other exception
};

// A holder over the caller's own vector, as a module that calls the library passes it.
ResultHolder<IntPoint> CallerHolder(Chain& chain) {
  return {&chain, nullptr, MorvendCommitResult<IntPoint>, MorvendReleaseResult<IntPoint>};
}

int32_t Rasterize(PathVector nodes, Chain& chain) { return Strevolin(&nodes, CallerHolder(chain)); }

PathNode Node(Point2d in, Point2d anchor, Point2d out) { return PathNode{in, anchor, out, 0}; }

Point2d Bezier(const Point2d p[4], double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
          a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Points along the path no more than about 0.02 pixels apart.
std::vector<Point2d> DenseCurve(const PathVector& nodes) {
  std::vector<Point2d> samples{nodes[0].anchor};
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    const Point2d p[4] = {nodes[i].anchor, nodes[i].outHandle, nodes[i + 1].inHandle, nodes[i + 1].anchor};
    double polygon = 0;
    for (int k = 0; k < 3; ++k) polygon += std::hypot(p[k + 1].x - p[k].x, p[k + 1].y - p[k].y);
    const int steps = int(polygon / 0.02) + 1;
    for (int s = 1; s <= steps; ++s) samples.push_back(Bezier(p, double(s) / steps));
  }
  return samples;
}

int64_t Key(int64_t x, int64_t y) { return (x << 32) ^ (y & 0xFFFFFFFF); }

// What the rasteriser promises: a chord within its flatness (0.2) of the
// curve, and a chain pixel's centre within half a pixel's diagonal of the
// chord. The samples lie at most about 0.06 apart along the curve, which
// overstates a nearest distance near 0.9 by under 1e-3.
constexpr double kPromisedDistance = 0.2 + 0.70710678118654752 + 1e-3;

// Nearest distance from each chain pixel's centre to the curve, and from
// each curve point to a chain pixel's centre; both within the promise.
void ExpectFollowsCurve(const PathVector& nodes, const Chain& chain) {
  const std::vector<Point2d> curve = DenseCurve(nodes);
  std::unordered_map<int64_t, std::vector<Point2d>> byCell;
  for (Point2d p : curve) byCell[Key(int64_t(std::floor(p.x)), int64_t(std::floor(p.y)))].push_back(p);
  std::set<std::pair<int32_t, int32_t>> pixels;
  for (const IntPoint& q : chain) {
    pixels.insert({q.x, q.y});
    double nearest = INFINITY;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        auto cell = byCell.find(Key(int64_t(q.x) + dx, int64_t(q.y) + dy));
        if (cell == byCell.end()) continue;
        for (Point2d p : cell->second) nearest = std::min(nearest, std::hypot(p.x - q.x - 0.5, p.y - q.y - 0.5));
      }
    ASSERT_LE(nearest, kPromisedDistance)
        << "pixel " << q.x << "," << q.y << " lies " << nearest << " from the curve";
  }
  for (Point2d p : curve) {
    const int32_t px = int32_t(std::floor(p.x)), py = int32_t(std::floor(p.y));
    double nearest = INFINITY;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (pixels.count({px + dx, py + dy})) nearest = std::min(nearest, std::hypot(p.x - px - dx - 0.5, p.y - py - dy - 0.5));
    ASSERT_LE(nearest, kPromisedDistance)
        << "curve point " << p.x << "," << p.y << " lies " << nearest << " from every pixel";
  }
}

void ExpectChainShape(const PathVector& nodes, const Chain& chain) {
  ASSERT_FALSE(chain.empty());
  EXPECT_EQ(chain.front().x, int32_t(std::floor(nodes.front().anchor.x)));
  EXPECT_EQ(chain.front().y, int32_t(std::floor(nodes.front().anchor.y)));
  EXPECT_EQ(chain.back().x, int32_t(std::floor(nodes.back().anchor.x)));
  EXPECT_EQ(chain.back().y, int32_t(std::floor(nodes.back().anchor.y)));
  for (size_t i = 1; i < chain.size(); ++i)
    ASSERT_EQ(std::abs(chain[i].x - chain[i - 1].x) + std::abs(chain[i].y - chain[i - 1].y), 1)
        << "step " << i;  // one step in x or y: 4-connected, never a repeat
}

TEST(Strevolin, RandomCurvesGiveAFourConnectedChainThatHugsTheCurve) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<double> coordinate(-20.0, 120.0), handle(-70.0, 70.0);
  std::uniform_int_distribution<int> nodeCount(2, 5);
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE(trial);
    PathVector nodes;
    const int n = nodeCount(random);
    for (int i = 0; i < n; ++i) {
      const Point2d a{coordinate(random), coordinate(random)};
      nodes.push_back(Node({a.x + handle(random), a.y + handle(random)}, a,
                           {a.x + handle(random), a.y + handle(random)}));
    }
    Chain chain;
    ASSERT_EQ(Rasterize(nodes, chain), kRasterOk);
    ExpectChainShape(nodes, chain);
    ExpectFollowsCurve(nodes, chain);
  }
}

TEST(Strevolin, SpecialShapes) {
  struct Case {
    const char* name;
    PathVector nodes;
  };
  const Point2d o{40.25, 60.75};
  const double k = 0.5523 * 30;  // a circle of radius 30 in four segments
  const Case cases[] = {
      {"straight diagonal through pixel corners",
       {Node({0, 0}, {0, 0}, {1, 1}), Node({2, 2}, {3, 3}, {0, 0})}},
      {"all points equal", {Node(o, o, o), Node(o, o, o)}},
      {"closed circle",
       {Node(o, {70.25, 60.75}, {70.25, 60.75 + k}), Node({40.25 + k, 90.75}, {40.25, 90.75}, {40.25 - k, 90.75}),
        Node({10.25, 60.75 + k}, {10.25, 60.75}, {10.25, 60.75 - k}),
        Node({40.25 - k, 30.75}, {40.25, 30.75}, {40.25 + k, 30.75}), Node({70.25, 60.75 - k}, {70.25, 60.75}, o)}},
      {"cusp", {Node(o, {0, 0}, {100, 100}), Node({0, 100}, {100, 0}, o)}},
      {"negative coordinates", {Node(o, {-50.5, -3.25}, {-10, -40}), Node({-30, 20}, {-0.5, -0.5}, o)}},
      {"handles ignored outside the path", {Node({NAN, NAN}, {1, 1}, {5, 1}), Node({9, 1}, {12, 1}, {INFINITY, 0})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain;
    ASSERT_EQ(Rasterize(c.nodes, chain), kRasterOk);
    ExpectChainShape(c.nodes, chain);
    ExpectFollowsCurve(c.nodes, chain);
  }
}

TEST(Strevolin, ABulgeOffADiagonalChordIsSplitInTime) {
  // A chord along a diagonal through pixel corners leaves every other chain
  // pixel's centre sqrt(2)/2 from it, on one side. A segment whose handles
  // stand 0.29 off that chord bulges about 0.22 from it: flattened whole,
  // the pixel opposite the bulge would lie about 0.92 from the curve.
  const double handleOffset = 0.29 * std::sqrt(0.5);
  for (int32_t sx : {-1, 1})
    for (int32_t sy : {-1, 1})
      for (int32_t side : {-1, 1}) {
        SCOPED_TRACE(testing::Message() << "direction " << sx << "," << sy << " bulge " << side);
        const Point2d a{20, 20};
        const Point2d along{8.0 * sx, 8.0 * sy};
        const Point2d off{-sy * side * handleOffset, sx * side * handleOffset};
        const Point2d c1{a.x + along.x / 3 + off.x, a.y + along.y / 3 + off.y};
        const Point2d c2{a.x + 2 * along.x / 3 + off.x, a.y + 2 * along.y / 3 + off.y};
        const Point2d b{a.x + along.x, a.y + along.y};
        const PathVector nodes{Node(a, a, c1), Node(c2, b, b)};
        Chain chain;
        ASSERT_EQ(Rasterize(nodes, chain), kRasterOk);
        ExpectChainShape(nodes, chain);
        ExpectFollowsCurve(nodes, chain);
      }
}

TEST(Strevolin, AStraightRowGivesExactlyItsPixels) {
  Chain chain;
  ASSERT_EQ(Rasterize({Node({0, 0}, {2.5, 3.5}, {4, 3.6}), Node({6, 3.8}, {7.2, 3.9}, {0, 0})}, chain), kRasterOk);
  ASSERT_EQ(chain.size(), 6u);
  for (size_t i = 0; i < chain.size(); ++i) {
    EXPECT_EQ(chain[i].x, 2 + int32_t(i));
    EXPECT_EQ(chain[i].y, 3);
  }
}

TEST(Strevolin, AOneNodePathGivesItsAnchorPixel) {
  Chain chain;
  ASSERT_EQ(Rasterize({Node({NAN, 0}, {12.7, -3.2}, {1e300, 0})}, chain), kRasterOk);
  ASSERT_EQ(chain.size(), 1u);
  EXPECT_EQ(chain[0].x, 12);
  EXPECT_EQ(chain[0].y, -4);
}

TEST(Strevolin, InputThatCannotBeBoundedFailsWithoutTouchingTheTarget) {
  struct Case {
    const char* name;
    PathVector nodes;
    int32_t code;
  };
  const Point2d a{10, 10};
  const Case cases[] = {
      {"empty", {}, kBadArguments},
      {"NaN anchor", {Node(a, {NAN, 5}, a), Node(a, a, a)}, kNotFinite},
      {"infinite handle", {Node(a, a, {INFINITY, 0}), Node(a, a, a)}, kNotFinite},
      {"one node far away", {Node(a, {-4e7, 0}, a)}, kTooFar},
      {"beyond 2^24", {Node(a, a, a), Node({0, 16777217.0}, a, a)}, kTooFar},
      {"chain of many millions", {Node(a, {0, 0}, {0, 0}), Node({1.6e7, 1.6e7}, {1.6e7, 1.6e7}, a)}, kTooLong},
      {"huge within 2^24", {Node(a, {-1e7, -1e7}, {1e7, 1e7}), Node({-1e7, 1e7}, {1e7, -1e7}, a)}, kTooLong},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chain chain{{7, 7}};
    PathVector nodes = c.nodes;
    EXPECT_EQ(Strevolin(&nodes, CallerHolder(chain)), c.code);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0].x, 7);
  }
  Chain chain;
  EXPECT_EQ(Strevolin(nullptr, CallerHolder(chain)), kBadArguments);
  EXPECT_TRUE(chain.empty());
}

// The receiver's side of the holder, counting what the library calls.
struct Receiver {
  static inline int commits = 0;
  static inline bool releaseOnCommit = true;
  static inline bool throwOnCommit = false;
  static void Commit(ResultHolder<IntPoint>* holder) {
    ++commits;
    if (throwOnCommit) throw std::runtime_error("host heap");
    *holder->target = *holder->produced;
    if (releaseOnCommit) holder->release(holder);
  }
};

TEST(Strevolin, CommitsThroughTheHolderOnceAndLeavesNothingBehind) {
  const PathVector line{Node({0, 0}, {0.5, 0.5}, {2, 0.5}), Node({3, 0.5}, {4.5, 0.5}, {0, 0})};
  struct Case {
    bool releaseOnCommit, throwOnCommit;
    int32_t expectedCode;
  };
  // A commit that forgets to release or that throws must not leak `produced`
  // (the sanitizer build checks); a throwing commit is a failure.
  const Case cases[] = {{true, false, kRasterOk}, {false, false, kRasterOk}, {false, true, kRasterFailed}};
  for (const Case& c : cases) {
    Receiver::commits = 0;
    Receiver::releaseOnCommit = c.releaseOnCommit;
    Receiver::throwOnCommit = c.throwOnCommit;
    Chain chain;
    PathVector nodes = line;
    ResultHolder<IntPoint> holder{&chain, nullptr, Receiver::Commit, nullptr};
    const int32_t code = Strevolin(&nodes, holder);
    EXPECT_EQ(Receiver::commits, 1);
    EXPECT_EQ(code, c.expectedCode);
    if (c.expectedCode == kRasterOk) {
      EXPECT_EQ(chain.size(), 5u);
    }
  }

  Receiver::commits = 0;
  Receiver::throwOnCommit = false;
  Chain chain;
  PathVector nodes = line;
  nodes[0].anchor.x = NAN;
  EXPECT_EQ(Strevolin(&nodes, ResultHolder<IntPoint>{&chain, nullptr, Receiver::Commit, nullptr}), kNotFinite);
  EXPECT_EQ(Receiver::commits, 0);
  nodes = line;
  EXPECT_EQ(Strevolin(&nodes, ResultHolder<IntPoint>{nullptr, nullptr, Receiver::Commit, nullptr}), kBadArguments);
  EXPECT_EQ(Strevolin(&nodes, ResultHolder<IntPoint>{&chain, nullptr, nullptr, nullptr}), kBadArguments);
  EXPECT_EQ(Receiver::commits, 0);
}

}  // namespace
}  // namespace morvend
