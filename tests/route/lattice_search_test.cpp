// The search that links corners as it reaches them, held against building
// the whole graph and searching it: on seeded random regions, with ties
// everywhere, both must give the same result code and the same route,
// corner for corner.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "contour/seed_regions.h"
#include "route/lattice_search.h"
#include "route_fixture.h"

namespace morvend {
namespace {

using LatticeSearch = test::RouteTest;

using test::Lcg;

struct Outcome {
  int32_t code;
  std::vector<Point2d> route;
};

class LatticeAgainstGraph : public LatticeSearch {
 protected:
  Outcome WholeGraph(Point2d s, Point2d e) {
    Outcome o;
    o.code = Run(s, e, o.route);
    FreeNodeTable(search);
    return o;
  }
  Outcome OnTheLattice(Point2d s, Point2d e, const ChosenRegion* region = nullptr) {
    Outcome o;
    DescribeSearch(search, contour, roi, s, e, edgeA.get(), edgeB.get(), mask.get());
    search.region = region;
    EXPECT_TRUE(TakeAllocator(search, &allocator));
    o.code = SearchLattice(search, o.route);
    return o;
  }
  // Responses none at all (quiet), or from three values (ties: equal costs
  // all over) or any, with a pixel of no response here and there; a mask
  // here and there.
  void RandomResponses(Lcg& rng, int32_t w, int32_t h, bool quiet, bool ties) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const auto response = [&] {
          if (quiet || rng.Below(6) == 0) return uint8_t(0);
          return ties ? uint8_t(60 * (1 + rng.Below(3))) : uint8_t(rng.Below(256));
        };
        edgeA.get().At(x, y) = response();
        edgeB.get().At(x, y) = response();
        mask.get().At(x, y) = rng.Below(25) == 0 ? 1 : 0;
      }
  }
  // The 8-connected region of the pixels in `pixels` round `seed`, grown as
  // contour following grows it, with the order around `anchor`; `contour`
  // becomes its pixel list.
  void GrowChosen(const std::vector<IntPoint>& pixels, IntPoint seed, Point2d anchor, ChosenRegion& region) {
    const int32_t w = roi.x1 - roi.x0, h = roi.y1 - roi.y0;
    ASSERT_TRUE(edgeMap.Allocate(w, h) && visited.Allocate(w, h) && labels.Allocate(w, h));
    std::memset(edgeMap.get().Block(), 0, size_t(w) * size_t(h));
    for (const IntPoint& p : pixels) edgeMap.get().At(p.x, p.y) = 255;
    regions = RegionPixelLists{};
    regions.edgeMap = &edgeMap.get();
    regions.visited = &visited.get();
    regions.labels = &labels.get();
    regions.bounds = {0, 0, w, h};
    regions.seeds = {seed};
    GrowRegionMembers(regions, 1, anchor, region);
    contour = RegionPoints(region);
  }
  void TearDown() override {
    edgeMap.Free(), visited.Free(), labels.Free();
    LatticeSearch::TearDown();
  }
  ScopedByteImage edgeMap{&allocator}, visited{&allocator}, labels{&allocator};
  RegionPixelLists regions;
  // Both searches from s to e; true when they found a route.
  bool ExpectSame(Point2d s, Point2d e, const std::string& what) {
    const Outcome whole = WholeGraph(s, e);
    const Outcome lattice = OnTheLattice(s, e);
    EXPECT_EQ(lattice.code, whole.code) << what;
    EXPECT_EQ(lattice.route.size(), whole.route.size()) << what;
    if (lattice.route.size() != whole.route.size()) return false;
    for (size_t i = 0; i < whole.route.size(); ++i) {
      EXPECT_TRUE(lattice.route[i].x == whole.route[i].x && lattice.route[i].y == whole.route[i].y)
          << what << " corner " << i;
    }
    return whole.code == kMorvendOk;
  }
};

// Responses from three values (equal costs all over), sometimes none at
// all; blobs of pixels listed in shuffled order (collection order far from
// lattice order), points repeated and on or past the border, a mask here
// and there; anchors on contour pixels or between lattice points, where up
// to eight corners link to one at equal cost.
TEST_F(LatticeAgainstGraph, RoutesMatchTheWholeGraphsOnRandomRegions) {
  int32_t routes = 0;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    Lcg rng{seed};
    const int32_t w = 6 + rng.Below(40), h = 6 + rng.Below(40);
    MakeRoi(w, h);
    RandomResponses(rng, w, h, seed % 13 == 0, seed % 2 == 0);  // quiet: the threshold is 0
    contour.clear();
    AddBlobs(rng, w, h, 4, 2, 8, 6, contour);
    for (int32_t k = 0; k < 10; ++k) contour.push_back({double(rng.Below(w + 2) - 1), double(rng.Below(h + 2) - 1)});
    for (size_t i = contour.size(); i > 1; --i) std::swap(contour[i - 1], contour[size_t(rng.Below(int32_t(i)))]);
    for (int32_t k = 0; k < 4; ++k) {
      const auto anchor = [&] {
        const Point2d p = contour[size_t(rng.Below(int32_t(contour.size())))];
        const double half = rng.Below(3) == 0 ? 0.5 : 0.0;
        return Point2d{std::floor(p.x) + half, std::floor(p.y) + (rng.Below(2) == 0 ? half : 0.0)};
      };
      const Point2d s = anchor(), e = anchor();
      routes += ExpectSame(s, e, "seed " + std::to_string(seed) + " pair " + std::to_string(k));
    }
    edgeA.Free(), edgeB.Free(), mask.Free();
  }
  EXPECT_GT(routes, 200);  // most pairs are joined
}

// The chosen region handed on as its label image stands for its pixel
// list: from its own anchor (the order it kept), and from any other start
// (the list made from it).
TEST_F(LatticeAgainstGraph, TheChosenRegionRoutesAsItsPixelList) {
  int32_t routes = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Lcg rng{seed};
    const int32_t w = 6 + rng.Below(40), h = 6 + rng.Below(40);
    MakeRoi(w, h);
    RandomResponses(rng, w, h, false, true);
    std::vector<Point2d> blobs;
    AddBlobs(rng, w, h, 3, 2, 8, 4, blobs);
    std::vector<IntPoint> pixels;
    for (const Point2d& p : blobs)
      if (p.x >= 0 && p.y >= 0) pixels.push_back({int32_t(p.x), int32_t(p.y)});
    if (pixels.empty()) continue;
    const IntPoint first = pixels[size_t(rng.Below(int32_t(pixels.size())))];
    const Point2d s{double(first.x), double(first.y)};
    ChosenRegion region;
    contour.clear();
    GrowChosen(pixels, first, s, region);
    ASSERT_TRUE(region.Exists());
    for (int32_t k = 0; k < 3; ++k) {
      const Point2d e = contour[size_t(rng.Below(int32_t(contour.size())))];
      const std::string what = "seed " + std::to_string(seed) + " pair " + std::to_string(k);
      const Outcome listed = OnTheLattice(s, e);
      const Outcome chosen = OnTheLattice(s, e, &region);
      EXPECT_EQ(chosen.code, listed.code) << what;
      ASSERT_EQ(chosen.route.size(), listed.route.size()) << what;
      for (size_t i = 0; i < listed.route.size(); ++i)
        EXPECT_TRUE(chosen.route[i].x == listed.route[i].x && chosen.route[i].y == listed.route[i].y) << what;
      routes += listed.code == kMorvendOk;
      // From elsewhere than the anchor: the region's list in its stead.
      const Point2d other{e.x + 0.5, e.y};
      const Outcome fromList = OnTheLattice(other, s);
      const Outcome fromRegion = OnTheLattice(other, s, &region);
      EXPECT_EQ(fromRegion.code, fromList.code) << what;
      EXPECT_EQ(fromRegion.route.size(), fromList.route.size()) << what;
    }
    edgeMap.Free(), visited.Free(), labels.Free();
    edgeA.Free(), edgeB.Free(), mask.Free();
  }
  EXPECT_GT(routes, 60);
}

// Anchors far outside, NaN or huge, and regions with nothing on the lattice.
TEST_F(LatticeAgainstGraph, OddAnchorsAndEmptyRegionsMatchToo) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MakeRoi(30, 20);
  AddPixels(2, 2, 28, 6);
  const Point2d inside{10, 4};
  for (const Point2d odd : {Point2d{nan, 4}, Point2d{1e300, 4}, Point2d{-5, -5}, Point2d{30.5, 19.5}}) {
    ExpectSame(inside, odd, "to an odd anchor");
    ExpectSame(odd, inside, "from an odd anchor");
  }
  contour = {{nan, 2}, {40, 3}, {-3, -3}};
  ExpectSame({1, 1}, {5, 5}, "no corners");
  contour.clear();
  ExpectSame({1, 1}, {5, 5}, "no points");
}

// A thin staircase across a box of more than four million cells: the
// search builds the whole graph instead (its images and node table are
// asked of the host: five requests, against the cells' two), with the same
// route.
TEST_F(LatticeAgainstGraph, AThinRegionAcrossAHugeBoxSearchesTheWholeGraph) {
  MakeRoi(2100, 2100);
  for (int32_t i = 2; i < 2097; ++i) contour.push_back({double(i), double(i)}), contour.push_back({double(i + 1), double(i)});
  const Point2d s{2, 2}, e{2097, 2097};
  const Outcome whole = WholeGraph(s, e);
  const int64_t before = allocator.Requests();
  const Outcome lattice = OnTheLattice(s, e);
  EXPECT_EQ(allocator.Requests() - before, 5);
  ASSERT_EQ(lattice.code, kMorvendOk);
  ASSERT_EQ(whole.code, kMorvendOk);
  ASSERT_EQ(lattice.route.size(), whole.route.size());
  for (size_t i = 0; i < whole.route.size(); ++i)
    EXPECT_TRUE(lattice.route[i].x == whole.route[i].x && lattice.route[i].y == whole.route[i].y) << i;

  // The region as its label image: the same route, through the list made
  // from it.
  std::vector<IntPoint> stairs;
  for (const Point2d& p : contour) stairs.push_back({int32_t(p.x), int32_t(p.y)});
  ChosenRegion region;
  GrowChosen(stairs, {2, 2}, s, region);
  const Outcome chosen = OnTheLattice(s, e, &region);
  ASSERT_EQ(chosen.code, kMorvendOk);
  ASSERT_EQ(chosen.route.size(), whole.route.size());
  for (size_t i = 0; i < whole.route.size(); ++i)
    EXPECT_TRUE(chosen.route[i].x == whole.route[i].x && chosen.route[i].y == whole.route[i].y) << i;
  edgeMap.Free(), visited.Free(), labels.Free();

  contour.clear();
  AddPixels(5, 5, 50, 10);
  const int64_t small = allocator.Requests();
  EXPECT_EQ(OnTheLattice({6, 7}, {48, 7}).code, kMorvendOk);
  EXPECT_EQ(allocator.Requests() - small, 2);
}

TEST_F(LatticeAgainstGraph, EveryRefusedAllocationGivesTwoAndLeaksNothing) {
  MakeRoi(60, 20);
  AddPixels(5, 5, 50, 10);
  // The cells: two requests.
  ExpectEachRefusalGivesTwo(2, [&](std::vector<Point2d>& route) {
    Outcome o = OnTheLattice({6, 7}, {48, 7});
    route = o.route;
    return o.code;
  });
}

}  // namespace
}  // namespace morvend
