/*
 * Checks the shape of the crack graph: which pixel corners become nodes, which cracks join them,
 * and how the two anchors are tied in as the first and last node. Most tests place one or two
 * contour pixels, call Build and read the links back. Nodes are numbered in the order their
 * corners are first met, so tests either rely on that order or look a corner up with NodeAt. Build
 * frees the previous table first, so one test can build repeatedly over the same images.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "route/search_graph.h"
#include "route_fixture.h"

namespace morvend {
namespace {

using SearchGraph = test::RouteTest;
using Ids = std::vector<int32_t>;
// More than 1900 in L1 distance from any corner of the ROIs used with it, so an anchor placed here
// gets no terminal link and leaves the crack links to be checked alone.
constexpr Point2d kFar{1000, 1000};

TEST_F(SearchGraph, APixelGivesItsFourCornersLinkedAlongItsSides) {
  MakeRoi(20, 20);
  contour = {{5.7, 5.2}};  // truncated to pixel (5, 5)
  ASSERT_EQ(Build(kFar, kFar), 0);
  ASSERT_EQ(CornerCount(), 4);
  const Point2d order[4] = {{5, 5}, {6, 5}, {6, 6}, {5, 6}};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Node(i + 1).position.x, order[i].x);
    EXPECT_EQ(Node(i + 1).position.y, order[i].y);
  }
  // Up, left, right, down.
  EXPECT_EQ(Links(Node(1)), (Ids{2, 4}));
  // Corners are numbered clockwise from the top left. Node 2 at (6, 5) thus has node 1 to its left
  // and node 3 below, and lists them in that order.
  EXPECT_EQ(Links(Node(2)), (Ids{1, 3}));
  EXPECT_EQ(Links(Node(3)), (Ids{2, 4}));
  EXPECT_EQ(Links(Node(4)), (Ids{1, 3}));
  EXPECT_EQ(Node(1).neighbours[2], -1);
  EXPECT_EQ(Node(1).costs[2], 0.0f);
}

// Nodes keep to x < 20 and y < 10, although the lattice has a column 20 and a row 10. Pixel (19,
// 5) loses both right-hand corners, (19, 9) keeps just its own, and (20, 5) has none left.
TEST_F(SearchGraph, CornersOnTheLastLatticeRowOrColumnAreNeverNodes) {
  MakeRoi(20, 10);
  struct Case {
    Point2d pixel;
    int32_t corners;
  } cases[] = {{{19, 5}, 2}, {{5, 9}, 2}, {{19, 9}, 1}, {{0, 0}, 4}, {{20, 5}, 0}};
  for (const Case& k : cases) {
    contour = {k.pixel};
    ASSERT_EQ(Build(kFar, kFar), 0);
    EXPECT_EQ(CornerCount(), k.corners) << k.pixel.x << "," << k.pixel.y;
    for (int32_t i = 1; i <= CornerCount(); ++i) {
      EXPECT_LT(Node(i).position.x, 20);
      EXPECT_LT(Node(i).position.y, 10);
    }
  }
}

TEST_F(SearchGraph, PointsOutsideTheRoiAreSkippedSafely) {
  MakeRoi(10, 10);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // NaN and 1e20 have no int32_t value, and converting them would be undefined, so such points
  // have to be rejected before truncation.
  contour = {{-1.5, 3}, {-3, -3}, {nan, 2}, {1e20, 2}, {2, -1e20}, {30, 3}, {-0.5, 2}, {3, -1}};
  ASSERT_EQ(Build(kFar, kFar), 0);
  // (-1.5, 3) is pixel -1: only its right-hand corners (0, 3) and (0, 4);
  // (-0.5, 2) truncates to pixel 0; (3, -1) keeps its lower corners.
  EXPECT_EQ(CornerCount(), 7);
  for (int32_t i = 1; i <= CornerCount(); ++i) {
    EXPECT_GE(Node(i).position.x, 0);
    EXPECT_GE(Node(i).position.y, 0);
  }
  // Pixel -1 is no contour pixel: (0, 3) links only along pixel (0, 2).
  EXPECT_EQ(Links(Node(NodeAt(0, 3))), (Ids{NodeAt(0, 2), NodeAt(1, 3)}));
}

TEST_F(SearchGraph, OnlyCracksAlongContourPixelsAreLinks) {
  MakeRoi(20, 20);
  contour = {{5, 5}, {7, 5}};
  ASSERT_EQ(Build(kFar, kFar), 0);
  // (6, 5) and (7, 5) are both nodes, but no contour pixel borders the crack.
  EXPECT_EQ(Links(Node(NodeAt(6, 5))), (Ids{NodeAt(5, 5), NodeAt(6, 6)}));
  // Seen from the other side of the gap, (7, 5) has no link to the left either.
  EXPECT_EQ(Links(Node(NodeAt(7, 5))), (Ids{NodeAt(8, 5), NodeAt(7, 6)}));
}

TEST_F(SearchGraph, BlockedCornersAreDropped) {
  MakeRoi(20, 20);
  contour = {{5, 5}};
  // The mask is read at corner coordinates: this entry removes the pixel's top right corner and
  // leaves the other three as nodes.
  mask.get().At(6, 5) = 1;
  ASSERT_EQ(Build(kFar, kFar), 0);
  EXPECT_EQ(CornerCount(), 3);
  EXPECT_EQ(NodeAt(6, 5), -1);
  // A pixel whose own corner is blocked carries no crack.
  mask.get().At(6, 5) = 0;
  mask.get().At(5, 5) = 1;
  ASSERT_EQ(Build(kFar, kFar), 0);
  EXPECT_EQ(CornerCount(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Node(i).neighbourCount, 0);
}

TEST_F(SearchGraph, CornersBelowL1DistanceTwoAreLinkedToATerminal) {
  MakeRoi(20, 20);
  contour = {{5, 5}};
  struct Case {
    Point2d s;
    Point2d linked[4];
    float costs[4];
    int32_t count;
  } cases[] = {
      {{3.01, 5}, {{5, 5}}, {1}, 1},    // L1 1.99
      {{3, 5}, {}, {}, 0},              // L1 2.0
      {{5, 5}, {{5, 5}, {6, 5}, {5, 6}}, {0, 1, 1}, 3},
  };
  // The limit is strict and applies to the distance before squaring: 1.99 truncates to 1 and costs
  // 1, while 2.0 gives no link. For the anchor on (5, 5), the opposite corner (6, 6) is at exactly
  // 2 and stays unlinked.
  for (const Case& k : cases) {
    ASSERT_EQ(Build(k.s, kFar), 0);
    ASSERT_EQ(StartNode().neighbourCount, k.count) << k.s.x;
    for (int32_t j = 0; j < k.count; ++j) {
      const int32_t n = NodeAt(k.linked[j].x, k.linked[j].y);
      EXPECT_EQ(CostTo(StartNode(), n), k.costs[j]);
      EXPECT_EQ(CostTo(Node(n), 0), k.costs[j]);
      EXPECT_EQ(Node(n).neighbours[Node(n).neighbourCount - 1], 0);  // the terminal link is last
    }
  }
  // (6, 5) and (5, 6) lie at 1.5 and (6, 6) at 0.5, whereas (5, 5) at 2.5 is too far. The end's
  // list follows node order, not distance.
  ASSERT_EQ(Build(kFar, {6.5, 6}), 0);
  EXPECT_EQ(Links(EndNode()), (Ids{NodeAt(6, 5), NodeAt(6, 6), NodeAt(5, 6)}));
  EXPECT_EQ(CostTo(Node(NodeAt(6, 6)), Nodes().count - 1), 0.0f);  // l1 0.5 truncates to 0
}

TEST_F(SearchGraph, ACornerNearBothEndsIsLinkedToTheStartOnly) {
  MakeRoi(20, 20);
  contour = {{5, 5}};
  // All four corners are at distance 1 from the start and at 0.9 or 1.1 from the end. The start
  // takes them all, which leaves the end without a link.
  ASSERT_EQ(Build({5.5, 5.5}, {5.5, 5.6}), 0);
  EXPECT_EQ(StartNode().neighbourCount, 4);
  EXPECT_EQ(EndNode().neighbourCount, 0);
  for (int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(Node(i).nearEnd, 0);
    EXPECT_EQ(Node(i).nearStart, 1);
    EXPECT_EQ(Node(i).neighbours[Node(i).neighbourCount - 1], 0);
  }
}

// Anchors come from contour following, but nothing stops them holding any
// value: far, infinite or NaN anchors are near no corner.
TEST_F(SearchGraph, AnchorsOfAnyValueNeverOverflowTheLists) {
  MakeRoi(20, 20);
  AddPixels(2, 2, 12, 12);
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Point2d anchors[] = {{1e12, 3}, {3, -1e300}, {inf, 0}, {-inf, -inf}, {nan, 3}, {3e9, 3e9}};
  for (const Point2d& s : anchors) {
    // The second end anchor sits on a corner inside the block, so that corner gets four crack
    // links plus one terminal link, the maximum of 5 checked below. The start still has no link,
    // hence code 6.
    for (const Point2d& e : {s, Point2d{5, 5}}) {
      std::vector<Point2d> route;
      const int32_t code = Run(s, e, route);
      EXPECT_EQ(code, 6) << s.x << "," << s.y;
      EXPECT_TRUE(route.empty());
      EXPECT_EQ(StartNode().neighbourCount, 0) << s.x << "," << s.y;
      for (int32_t i = 0; i < Nodes().count; ++i) EXPECT_LE(Node(i).neighbourCount, 5);
    }
  }
}

// AppendLink reports a full list by returning false and changes neither the count nor the links
// already stored.
TEST(AppendLink, AFullListKeepsItsFirstLinks) {
  SearchNode node{};
  for (int32_t i = 0; i < kMaxNeighbours; ++i) EXPECT_TRUE(AppendLink(node, 100 + i));
  EXPECT_FALSE(AppendLink(node, 7));
  EXPECT_EQ(node.neighbourCount, kMaxNeighbours);
  EXPECT_EQ(node.neighbours[0], 100);
  EXPECT_EQ(node.neighbours[kMaxNeighbours - 1], 100 + kMaxNeighbours - 1);
}

TEST_F(SearchGraph, NoContourPointsLeaveTwoUnlinkedTerminals) {
  MakeRoi(20, 20);
  std::vector<Point2d> route{{1, 1}};
  // The anchors are just 1 apart, yet no route results, because terminals are linked to corners
  // and not to each other. The point put into the route beforehand shows that a failed run empties
  // it.
  EXPECT_EQ(Run({5, 5}, {6, 5}, route), 6);
  EXPECT_TRUE(route.empty());
  EXPECT_EQ(Nodes().count, 2);
  EXPECT_EQ(StartNode().neighbourCount, 0);
  EXPECT_EQ(EndNode().neighbourCount, 0);
}

}  // namespace
}  // namespace morvend
