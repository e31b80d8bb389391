// Inputs of the crack graph built by hand: two edge images, a blocking mask
// and contour points over a small ROI, all through a counting allocator whose
// leak report must be empty after every test.
#ifndef MORVEND_TESTS_ROUTE_FIXTURE_H
#define MORVEND_TESTS_ROUTE_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entry/byte_image.h"
#include "reference_host.h"
#include "route/path_search.h"

namespace morvend::test {

// Seeded random numbers for generated cases.
struct Lcg {
  uint32_t state;
  uint32_t Next() { return state = state * 1664525u + 1013904223u, state >> 8; }
  int32_t Below(int32_t n) { return int32_t(Next() % uint32_t(n)); }
};

// Appends `blobs` square blobs of contour points to `contour`, each of a
// radius from `leastRadius` to `leastRadius + radii - 1` round a random
// pixel of the w x h ROI, reaching one pixel past its top and left border,
// a pixel kept unless a draw of `keepOdds` gives 0, at a random offset
// inside it.
inline void AddBlobs(Lcg& rng, int32_t w, int32_t h, int32_t blobs, int32_t leastRadius, int32_t radii,
                     int32_t keepOdds, std::vector<Point2d>& contour) {
  for (int32_t blob = 0; blob < blobs; ++blob) {
    const int32_t cx = rng.Below(w), cy = rng.Below(h), r = leastRadius + rng.Below(radii);
    for (int32_t y = cy - r; y <= cy + r; ++y)
      for (int32_t x = cx - r; x <= cx + r; ++x)
        if (x >= -1 && y >= -1 && x < w && y < h && rng.Below(keepOdds) != 0)
          contour.push_back({x + rng.Below(100) / 100.0, y + rng.Below(100) / 100.0});
  }
}


class RouteTest : public ::testing::Test {
 protected:
  void TearDown() override {
    FreeNodeTable(search);
    edgeA.Free();
    edgeB.Free();
    mask.Free();
    EXPECT_EQ(allocator.LeakReport(), "");
  }

  // A width x height ROI (placed away from the image origin) with uniform
  // edge responses and nothing blocked.
  void MakeRoi(int32_t width, int32_t height, uint8_t a = 100, uint8_t b = 100) {
    ASSERT_TRUE(edgeA.Allocate(width, height));
    ASSERT_TRUE(edgeB.Allocate(width, height));
    ASSERT_TRUE(mask.Allocate(width, height));
    const size_t area = size_t(width) * size_t(height);
    std::memset(edgeA.get().Block(), a, area);
    std::memset(edgeB.get().Block(), b, area);
    std::memset(mask.get().Block(), 0, area);
    roi = {30, 40, 30 + width, 40 + height};
  }

  // Adds the pixels of the rectangle [x0, x1) x [y0, y1) in row order.
  void AddPixels(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) contour.push_back({double(x), double(y)});
  }

  void Start(Point2d s, Point2d e) {
    FreeNodeTable(search);
    DescribeSearch(search, contour, roi, s, e, edgeA.get(), edgeB.get(), mask.get());
    ASSERT_TRUE(CreateNodeTable(search, &allocator));
  }
  int32_t Build(Point2d s, Point2d e) {
    Start(s, e);
    return BuildGraph(search);
  }
  int32_t Run(Point2d s, Point2d e, std::vector<Point2d>& route) {
    Start(s, e);
    return RunSearch(search, route);
  }

  // Refuses each of the next `requests` host requests in turn: `search`
  // (which fills a route and returns a code) must then give
  // kMorvendAllocatorRefused, an empty route and back every block it took;
  // with nothing refused it finds a route.
  template <typename Search>
  void ExpectEachRefusalGivesTwo(int64_t requests, Search search) {
    const size_t inputBlocks = allocator.LiveBlocks();
    for (int64_t k = 1; k <= requests; ++k) {
      allocator.RefuseRequest(allocator.Requests() + k);
      std::vector<Point2d> route{{1, 1}};
      EXPECT_EQ(search(route), kMorvendAllocatorRefused) << "request " << k;
      EXPECT_TRUE(route.empty()) << "request " << k;
      EXPECT_EQ(allocator.LiveBlocks(), inputBlocks) << "request " << k;
    }
    allocator.RefuseRequest(0);
    std::vector<Point2d> route;
    EXPECT_EQ(search(route), kMorvendOk);
    EXPECT_EQ(allocator.LiveBlocks(), inputBlocks);
  }

  const NodeTable& Nodes() const { return *search.nodes; }
  const SearchNode& Node(int32_t index) const { return search.nodes->array[index]; }
  const SearchNode& StartNode() const { return Node(0); }
  const SearchNode& EndNode() const { return Node(search.nodes->count - 1); }
  int32_t CornerCount() const { return search.nodes->count - 2; }
  // The node index of the corner at (x, y), or -1.
  int32_t NodeAt(double x, double y) const {
    for (int32_t i = 1; i + 1 < search.nodes->count; ++i)
      if (Node(i).position.x == x && Node(i).position.y == y) return i;
    return -1;
  }
  std::vector<int32_t> Links(const SearchNode& node) const {
    return std::vector<int32_t>(node.neighbours, node.neighbours + node.neighbourCount);
  }
  float CostTo(const SearchNode& node, int32_t neighbour) const {
    for (int32_t k = 0; k < node.neighbourCount; ++k)
      if (node.neighbours[k] == neighbour) return node.costs[k];
    ADD_FAILURE() << "no link to " << neighbour;
    return -1.0f;
  }

  host::CountingAllocator allocator;
  ScopedByteImage edgeA{&allocator}, edgeB{&allocator}, mask{&allocator};
  std::vector<Point2d> contour;
  IntRect roi{0, 0, 0, 0};
  PathSearch search;
};

}  // namespace morvend::test

#endif
