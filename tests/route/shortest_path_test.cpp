#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "route/min_heap.h"
#include "route/search_graph.h"
#include "route/shortest_path.h"

namespace morvend {
namespace {

// A node table made by hand: node 0 the start, the last node the end;
// node i sits at (i, 0).
struct Graph {
  explicit Graph(int32_t count) : nodes(size_t(count)) {
    for (int32_t i = 0; i < count; ++i) {
      SearchNode& n = nodes[size_t(i)];
      n = SearchNode{};
      n.position = {double(i), 0};
      for (int32_t k = 0; k < kMaxNeighbours; ++k) n.neighbours[k] = -1;
    }
  }
  void OneWay(int32_t from, int32_t to, float cost) {
    SearchNode& n = nodes[size_t(from)];
    n.costs[n.neighbourCount] = cost;
    ASSERT_TRUE(AppendLink(n, to));
  }
  void Link(int32_t a, int32_t b, float cost) {
    OneWay(a, b, cost);
    OneWay(b, a, cost);
  }
  NodeTable Table() { return {int32_t(nodes.size()), nodes.data()}; }
  SearchState Search() {
    SearchState state;
    const NodeTable table = Table();
    SearchFromStart(table, state);
    return state;
  }
  std::vector<SearchNode> nodes;
};

TEST(NodeQueue, PopsInKeyOrderAndKnowsItsMembers) {
  NodeQueue queue;
  ResetQueue(queue, 8);
  const float keys[8] = {5, 3, 8, 3, 1, 9, 3, 0.5f};
  for (int32_t i = 0; i < 8; ++i) PushNode(queue, i, keys[i]);
  float last = -1;
  for (int32_t popped = 0; popped < 8; ++popped) {
    const int32_t node = MinNode(queue);
    EXPECT_TRUE(InQueue(queue, node));
    EXPECT_GE(keys[node], last);
    last = keys[node];
    PopMin(queue);
    EXPECT_FALSE(InQueue(queue, node));
  }
  EXPECT_TRUE(QueueIsEmpty(queue));
  // Equal keys: the entry pushed first stays at the root.
  PushNode(queue, 4, 2);
  PushNode(queue, 6, 2);
  EXPECT_EQ(MinNode(queue), 4);
}

// The heap exactly as the search's rules state it: sift-down by swaps, the
// parent kept on equal keys, the left child taken between equal children.
struct ReferenceHeap {
  std::vector<QueueEntry> e;
  void Push(int32_t node, float key) {
    e.push_back({node, key});
    for (size_t i = e.size() - 1; i > 0;) {
      const size_t p = (i - 1) / 2;
      if (!(e[i].key < e[p].key)) break;
      std::swap(e[i], e[p]);
      i = p;
    }
  }
  int32_t PopMin() {
    const int32_t top = e[0].node;
    e[0] = e.back();
    e.pop_back();
    for (size_t i = 0; i < e.size();) {
      size_t smallest = i;
      const size_t l = 2 * i + 1, r = l + 1;
      if (l < e.size() && e[smallest].key > e[l].key) smallest = l;
      if (r < e.size() && e[smallest].key > e[r].key) smallest = r;
      if (l >= e.size() || smallest == i) break;
      std::swap(e[i], e[smallest]);
      i = smallest;
    }
    return top;
  }
};

// Keys from a handful of values, so that ties are everywhere: the order in
// which nodes leave must match the rules step for step.
TEST(NodeQueue, PopsInTheOrderOfTheStatedRules) {
  constexpr int32_t kNodes = 4000;
  NodeQueue queue;
  ResetQueue(queue, kNodes);
  ReferenceHeap reference;
  uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  int32_t pushed = 0, popped = 0;
  while (popped < kNodes) {
    const bool push = pushed < kNodes && (reference.e.empty() || next() % 3 != 0);
    if (push) {
      const auto key = float(next() % 7);
      PushNode(queue, pushed, key);
      reference.Push(pushed, key);
      ++pushed;
    } else {
      const int32_t expected = reference.PopMin();
      ASSERT_EQ(MinNode(queue), expected) << "pop " << popped;
      PopMin(queue);
      ++popped;
    }
  }
  EXPECT_TRUE(QueueIsEmpty(queue));
}

// S-u 1, S-v 10, u-v 4, S-w 7, v-w 1, v-E 1, w-E 10.
TEST(FindPath, ANodeKeepsTheKeyItWasFirstReachedAt) {
  Graph g(5);
  const int32_t u = 1, v = 2, w = 3, e = 4;
  g.Link(0, v, 10);
  g.Link(0, u, 1);
  g.Link(0, w, 7);
  g.Link(u, v, 4);
  g.Link(v, w, 1);
  g.Link(v, e, 1);
  g.Link(w, e, 10);
  const SearchState s = g.Search();
  EXPECT_EQ(s.Distance(v), 5);
  EXPECT_EQ(s.Predecessor(v), u);
  // v still waits with key 10, so w settles at 7 before v could improve it.
  EXPECT_EQ(s.Distance(w), 7);
  EXPECT_EQ(s.Predecessor(w), 0);
  // Links out of v are relaxed with its distance 5.
  EXPECT_EQ(s.Distance(e), 6);
  EXPECT_EQ(s.Predecessor(e), v);
}

TEST(FindPath, ClosedAndNanLinksAreAbsent) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  Graph g(6);
  const int32_t a = 1, b = 2, c = 3, d = 4;
  g.Link(0, a, 1e9f);
  g.Link(0, b, nan);
  g.Link(0, c, 1);
  g.Link(c, a, 1e9f);
  g.Link(c, b, nan);
  g.Link(c, d, 2);
  g.Link(d, b, 1);
  const SearchState s = g.Search();
  EXPECT_EQ(s.Predecessor(a), -1);
  EXPECT_EQ(s.Distance(a), 1e9f);
  EXPECT_EQ(s.Distance(b), 4);
  EXPECT_EQ(s.Predecessor(b), d);
}

TEST(FindPath, AnEqualDistanceDoesNotReplaceThePredecessor) {
  for (bool aFirst : {true, false}) {
    Graph g(5);
    const int32_t a = 1, b = 2, c = 3;
    g.OneWay(0, aFirst ? a : b, 1);
    g.OneWay(0, aFirst ? b : a, 1);
    g.Link(a, c, 1);
    g.Link(b, c, 1);
    const SearchState s = g.Search();
    EXPECT_EQ(s.Distance(c), 2);
    EXPECT_EQ(s.Predecessor(c), aFirst ? a : b);  // the one pushed first settles first
  }
}

TEST(FindPath, TheSearchGoesOnAfterTheEndIsSettled) {
  Graph g(4);
  const int32_t a = 1, c = 2, e = 3;
  g.Link(0, a, 1);
  g.Link(a, e, 0);
  g.Link(0, c, 5);
  g.Link(e, c, 1);
  const SearchState s = g.Search();
  EXPECT_EQ(s.Distance(e), 1);
  EXPECT_EQ(s.Distance(c), 2);
  EXPECT_EQ(s.Predecessor(c), e);
}

// Grids of corners with costs from a handful of values, closed links among
// them: ties everywhere, so the route depends on the settling order. The
// search that stops once the end is settled must find the route the whole
// search finds, node for node.
TEST(FindPath, StoppingAtTheEndKeepsTheRouteOfTheWholeSearch) {
  uint32_t seed = 777;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u, seed >> 8; };
  int32_t found = 0;
  for (int32_t trial = 0; trial < 200; ++trial) {
    const int32_t side = 3 + int32_t(next() % 12), corners = side * side;
    Graph g(corners + 2);
    const auto corner = [&](int32_t x, int32_t y) { return 1 + y * side + x; };
    const auto cost = [&] { return next() % 9 == 0 ? 1e9f : float(next() % 4); };
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) {
        if (x + 1 < side) g.Link(corner(x, y), corner(x + 1, y), cost());
        if (y + 1 < side) g.Link(corner(x, y), corner(x, y + 1), cost());
      }
    g.Link(0, corner(0, 0), 0);
    g.Link(0, corner(1, 0), 1);
    g.Link(corners + 1, corner(side - 1, side - 1), 0);
    g.Link(corners + 1, corner(side - 2, side - 1), 1);
    const NodeTable table = g.Table();
    SearchState whole, stopped;
    SearchFromStart(table, whole, SearchExtent::kWholeGraph);
    SearchFromStart(table, stopped, SearchExtent::kUntilEndSettled);
    std::vector<Point2d> wholeRoute, stoppedRoute;
    const bool wholeFound = ExtractPath(table, whole, wholeRoute);
    ASSERT_EQ(ExtractPath(table, stopped, stoppedRoute), wholeFound) << trial;
    ASSERT_EQ(stoppedRoute.size(), wholeRoute.size()) << trial;
    for (size_t i = 0; i < wholeRoute.size(); ++i) EXPECT_EQ(stoppedRoute[i].x, wholeRoute[i].x) << trial;
    EXPECT_EQ(stopped.Distance(size_t(corners + 1)), whole.Distance(size_t(corners + 1))) << trial;
    found += wholeFound;
  }
  EXPECT_GT(found, 150);  // most grids have a route
}

TEST(FindPath, RoutesOfFewerThanThreeCornersAreNoRoute) {
  for (int32_t corners = 0; corners <= 4; ++corners) {
    // A chain S - 1 - 2 - ... - E, or no link to E at all when corners is 0.
    Graph g(corners + 2);
    for (int32_t i = 0; i < corners; ++i) g.Link(i, i + 1, 1);
    if (corners > 0) g.Link(corners, corners + 1, 1);
    const SearchState s = g.Search();
    std::vector<Point2d> route{{7, 7}};
    const NodeTable table = g.Table();
    const bool found = ExtractPath(table, s, route);
    if (corners < 3) {
      EXPECT_FALSE(found) << corners;
      EXPECT_TRUE(route.empty()) << corners;
    } else {
      EXPECT_TRUE(found) << corners;
      ASSERT_EQ(route.size(), size_t(corners));
      for (int32_t i = 0; i < corners; ++i) EXPECT_EQ(route[size_t(i)].x, i + 1);
    }
  }
}

TEST(FindPath, AnUnreachableEndIsNoRoute) {
  Graph g(6);
  for (int32_t i = 0; i < 4; ++i) g.Link(i, i + 1, 1);
  g.Link(4, 5, 1e9f);
  PathSearch search;
  NodeTable table = g.Table();
  search.nodes = &table;
  std::vector<Point2d> route{{7, 7}};
  EXPECT_FALSE(FindPath(search, route));
  EXPECT_TRUE(route.empty());
  search.nodes = nullptr;
}

}  // namespace
}  // namespace morvend
