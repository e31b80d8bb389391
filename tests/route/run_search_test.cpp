#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "entry/parallel_team.h"
#include "route/shortest_path.h"
#include "route_fixture.h"

namespace morvend {
namespace {

class RunSearchTest : public test::RouteTest {
 protected:
  // A 60 x 20 ROI with a strong edge along row 7 inside the contour band.
  void MakeEdgeAlongRow7() {
    MakeRoi(60, 20, 50, 50);
    for (int32_t x = 0; x < 60; ++x) edgeA.get().At(x, 7) = 200, edgeB.get().At(x, 7) = 0;
    AddPixels(5, 5, 50, 10);
  }
};

TEST_F(RunSearchTest, TheRouteFollowsTheEdgeBetweenTheAnchors) {
  MakeEdgeAlongRow7();
  std::vector<Point2d> route;
  ASSERT_EQ(Run({6, 7}, {48, 7}, route), kMorvendOk);
  // The cheapest entries are the corners at L1 distance 1 towards the other
  // anchor: a terminal link costs 1, a crack about 100.
  ASSERT_EQ(route.size(), 41u);
  for (size_t i = 0; i < route.size(); ++i) {
    EXPECT_EQ(route[i].x, 7.0 + double(i));
    EXPECT_EQ(route[i].y, 7.0);
  }
}

// The corner list, the link terms, the labels and the heap are kept from
// search to search: a search after a larger one on other ground finds the
// same route as ever, and one of the same size reuses the same storage.
TEST_F(RunSearchTest, WorkingBuffersKeptFromALargerSearchLeaveTheRouteAlone) {
  using Labels = std::vector<NodeLabel, UninitialisedAllocator<NodeLabel>>;
  MakeRoi(120, 60, 90, 30);
  AddPixels(0, 0, 120, 60);
  std::vector<Point2d> route;
  // A slot drops a block larger than its recent requests once the request
  // it was made for is no longer among them, and the tests run before this
  // one (in whatever order) may have left it one: after that many searches
  // of this size the slot holds a block made for one.
  for (size_t run = 0; run <= kRecentRequests; ++run) {
    ASSERT_EQ(Run({3, 50}, {110, 4}, route), kMorvendOk);
    FreeNodeTable(search);
  }
  edgeA.Free(), edgeB.Free(), mask.Free();
  contour.clear();
  EXPECT_GT(KeptBytes<Labels>(KeptBuffer::kSearchLabels), 120u * 60u * sizeof(NodeLabel));

  MakeEdgeAlongRow7();
  ASSERT_EQ(Run({6, 7}, {48, 7}, route), kMorvendOk);
  ASSERT_EQ(route.size(), 41u);
  for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(route[i].x, 7.0 + double(i)) << i;
  const std::vector<Point2d> first = route;
  const NodeLabel* labels = SlotOf<Labels>(KeptBuffer::kSearchLabels).kept.data();
  ASSERT_EQ(Run({6, 7}, {48, 7}, route), kMorvendOk);
  ASSERT_EQ(route.size(), first.size());
  for (size_t i = 0; i < route.size(); ++i) EXPECT_TRUE(route[i].x == first[i].x && route[i].y == first[i].y) << i;
  EXPECT_EQ(SlotOf<Labels>(KeptBuffer::kSearchLabels).kept.data(), labels);
}

TEST_F(RunSearchTest, FindRouteGivesTheSearchsRouteAndFreesItsTable) {
  MakeEdgeAlongRow7();
  std::vector<Point2d> expected;
  ASSERT_EQ(Run({6, 7}, {48, 7}, expected), kMorvendOk);
  FreeNodeTable(search);
  const size_t inputBlocks = allocator.LiveBlocks();

  SmearContext context;
  context.roiRect = roi;
  EdgeImages edges;
  edges.edgeImageA = edgeA.get();
  edges.edgeImageB = edgeB.get();
  ContourResult contour;
  contour.points = this->contour;
  contour.snapStart = {6, 7};
  contour.snapEnd = {48, 7};
  const auto refused = FindRoute(context, edges, contour, mask.get());
  EXPECT_EQ(refused.code, kMorvendFailure);  // no allocator
  EXPECT_TRUE(refused.value.empty());
  context.allocator = &allocator;
  const auto found = FindRoute(context, edges, contour, mask.get());
  ASSERT_EQ(found.code, kMorvendOk);
  const std::vector<Point2d>& route = found.value;
  ASSERT_EQ(route.size(), expected.size());
  for (size_t i = 0; i < route.size(); ++i) {
    EXPECT_EQ(route[i].x, expected[i].x) << i;
    EXPECT_EQ(route[i].y, expected[i].y) << i;
  }
  EXPECT_EQ(allocator.LiveBlocks(), inputBlocks);
}

TEST_F(RunSearchTest, EveryRefusedAllocationGivesTwoAndLeaksNothing) {
  MakeRoi(60, 20);
  AddPixels(5, 5, 50, 10);
  // Corner index image, contour-pixel image (two requests each), node
  // array.
  ExpectEachRefusalGivesTwo(5, [&](std::vector<Point2d>& route) {
    const int32_t code = Run({6, 7}, {48, 7}, route);
    FreeNodeTable(search);
    return code;
  });
}

TEST_F(RunSearchTest, PrepareNeedsAnAllocatorAndReleaseIsAlwaysSafe) {
  MakeRoi(10, 10);
  DescribeSearch(search, contour, roi, {1, 1}, {5, 5}, edgeA.get(), edgeB.get(), mask.get());
  FreeNodeTable(search);
  EXPECT_FALSE(CreateNodeTable(search, nullptr));
  FreeNodeTable(search);
  ASSERT_TRUE(CreateNodeTable(search, &allocator));
  EXPECT_EQ(search.width, 10);
  EXPECT_EQ(search.latticeWidth, 11);
  EXPECT_EQ(search.latticeHeight, 11);
  FreeNodeTable(search);
  FreeNodeTable(search);
  EXPECT_EQ(search.nodes, nullptr);
}

// A ring of radius 60 to 66 around the centre of a 200x200 ROI, its pixels
// listed by angle from -pi, with a blurred circular edge at radius 63. The
// start sits at angle pi, so the corners near it come first and last in the
// list, in different workers' shares.
TEST_F(RunSearchTest, OneThreadAndManyGiveTheSameGraphAndRoute) {
  MakeRoi(200, 200, 0, 0);
  struct Pixel {
    double angle;
    Point2d point;
  };
  std::vector<Pixel> ring;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const double dx = x + 0.5 - 100, dy = y + 0.5 - 100, r = std::hypot(dx, dy);
      const double response = 220 * std::exp(-(r - 63) * (r - 63) / 6);
      edgeA.get().At(x, y) = uint8_t(std::fabs(dy) / r * response);
      edgeB.get().At(x, y) = uint8_t(std::fabs(dx) / r * response);
      if (r >= 60 && r < 66) ring.push_back({std::atan2(dy, dx), {double(x), double(y)}});
    }
  std::stable_sort(ring.begin(), ring.end(),
                   [](const Pixel& a, const Pixel& b) { return a.angle < b.angle; });
  for (const Pixel& p : ring) contour.push_back(p.point);
  const Point2d s{37, 100}, e{163, 100};

  struct Outcome {
    std::vector<int32_t> startLinks, endLinks;
    float cost;
    std::vector<Point2d> route;
  };
  const auto outcome = [&](int32_t threads) {
    const ForcedTeamSize team(threads);  // whatever the graph's size
    Outcome o;
    EXPECT_EQ(Build(s, e), kMorvendOk);
    o.startLinks = Links(StartNode());
    o.endLinks = Links(EndNode());
    SearchState state;
    SearchFromStart(Nodes(), state);
    o.cost = state.Distance(state.count - 1);
    EXPECT_TRUE(ExtractPath(Nodes(), state, o.route));
    return o;
  };
  const Outcome one = outcome(1);
  EXPECT_GE(one.startLinks.size(), 3u);
  EXPECT_GE(one.endLinks.size(), 3u);
  EXPECT_GT(one.route.size(), 150u);
  for (int32_t run = 0; run < 10; ++run) {
    const Outcome many = outcome(8);
    EXPECT_EQ(many.startLinks, one.startLinks) << run;
    EXPECT_EQ(many.endLinks, one.endLinks) << run;
    EXPECT_EQ(many.cost, one.cost) << run;
    ASSERT_EQ(many.route.size(), one.route.size()) << run;
  }
  // The route runs along the ring in unit steps.
  for (size_t i = 1; i < one.route.size(); ++i) {
    EXPECT_EQ(std::fabs(one.route[i].x - one.route[i - 1].x) +
                  std::fabs(one.route[i].y - one.route[i - 1].y),
              1.0);
    const double r = std::hypot(one.route[i].x - 100, one.route[i].y - 100);
    EXPECT_NEAR(r, 63, 3.5);
  }
}

}  // namespace
}  // namespace morvend
