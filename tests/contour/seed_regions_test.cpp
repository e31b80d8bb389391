/*
 * Compares the seed scan and the region growth with a slow, plain version of the same rules, then
 * pins single rules on small hand-drawn maps. SeedScan runs the code under test and keeps its
 * outputs; PlainSeedScan works from the same context, edge map and point and returns lists,
 * records and labels to compare. Pixel lists are compared in order, not as sets, so the order in
 * which neighbours are pushed is part of the contract. A scan has to come before any list is asked
 * for, because growth starts from the region lists the scan filled.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "contour/seed_regions.h"
#include "contour/search_window.h"
#include "contour_fixture.h"

// Found by lookup from the global point type.
static bool operator==(IntPoint a, IntPoint b) { return a.x == b.x && a.y == b.y; }

namespace morvend {
namespace {

using test::ContourFixture;
using test::WorkImage;

// Keeps the images, records and region lists from one Run() to the next, so tests that run it
// twice also check that the second scan does not build on leftovers of the first.
struct SeedScan {
  explicit SeedScan(ContourFixture& f) : f(f), visited(f), labels(f) {}
  int32_t Run(IntPoint point, int32_t windowMode) {
    const int32_t code = CollectSeedRegions(f.context, f.edgeMap, point, windowMode, visited.get(),
                                            labels.get(), records, regions);
    const uint8_t* b = labels.get().Block();
    // Copied before List() grows any region, so Label() does not depend on what growth does to the
    // label image.
    scanLabels.assign(b, b + f.context.roiArea);
    return code;
  }
  std::vector<IntPoint> List(int32_t index) {
    std::vector<Point2d> grown;
    // Labels start at 1, list indices at 0.
    GrowRegionPixels(regions, index + 1, grown);
    std::vector<IntPoint> list;
    for (const Point2d& p : grown) list.push_back({int32_t(p.x), int32_t(p.y)});
    return list;
  }
  // The label image as the scan left it.
  uint8_t Label(int32_t x, int32_t y) const {
    return scanLabels[size_t(y * f.context.roiWidth + x)];
  }

  ContourFixture& f;
  WorkImage visited, labels;
  std::vector<RegionRecord> records;
  RegionPixelLists regions;
  std::vector<uint8_t> scanLabels;
};

using Pixels = std::vector<IntPoint>;

// The seed scan as plainly described: clamped neighbours checked against the
// edge map and the visited marks, one nearest-pixel scan per label.
struct PlainScan {
  // lists[k - 1] holds label k's pixels in the order they came off the stack; labels is stored row
  // by row, 0 where no region was labelled.
  std::vector<Pixels> lists;
  std::vector<RegionRecord> records;
  std::vector<uint8_t> labels;
};

// Each unvisited pixel of 255 in the window, taken row by row, starts a depth-first fill that may
// leave the window. A second pass then measures each label inside the window only. An empty window
// gives no lists and no records.
PlainScan PlainSeedScan(const SmearContext& c, const ByteImage& edgeMap, IntPoint p, int32_t mode) {
  const int32_t w = c.roiWidth, h = c.roiHeight;
  PlainScan out;
  out.labels.assign(size_t(w * h), 0);
  std::vector<uint8_t> visited(size_t(w * h), 0);
  const auto edge = [&](int32_t x, int32_t y) { return edgeMap.At(x, y); };
  // With a path the caller's mode is ignored: mode 3 gives the window of half-size 8.
  const IntRect win = SearchWindow(p.x, p.y, c.hasPath ? 3 : mode, w, h);
  // The order matters: the stack hands back the last neighbour pushed first, so reordering these
  // offsets changes every list of more than a few pixels.
  const int d[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
  int32_t counter = 0;
  for (int32_t y = win.y0; y < win.y1; ++y)
    for (int32_t x = win.x0; x < win.x1; ++x) {
      // Labels are bytes and 0 means none, so 255 is the last one usable; a 256th would be stored
      // as 0. Seeds that come later are passed over.
      if (counter == 255 || edge(x, y) != 255 || visited[size_t(y * w + x)]) continue;
      ++counter;
      Pixels list, stack{{x, y}};
      // Marked when pushed, not when popped, so a pixel next to several region pixels enters the
      // stack only once.
      visited[size_t(y * w + x)] = 1;
      while (!stack.empty()) {
        const IntPoint q = stack.back();
        stack.pop_back();
        out.labels[size_t(q.y * w + q.x)] = uint8_t(counter);
        list.push_back(q);
        for (const auto& o : d) {
          // A neighbour outside the ROI folds back onto the pixel itself or onto another of its
          // neighbours; the visited marks drop the repeats.
          const int32_t nx = std::clamp(q.x + o[0], 0, w - 1), ny = std::clamp(q.y + o[1], 0, h - 1);
          // Growth takes any value but 0, while a seed must be exactly 255.
          if (edge(nx, ny) != 0 && !visited[size_t(ny * w + nx)]) {
            stack.push_back({nx, ny});
            visited[size_t(ny * w + nx)] = 1;
          }
        }
      }
      out.lists.push_back(list);
    }
  for (int32_t k = 1; k <= counter; ++k) {
    RegionRecord r{k, 1024.0f, -1, -1};
    for (int32_t y = win.y0; y < win.y1; ++y)
      for (int32_t x = win.x0; x < win.x1; ++x) {
        if (out.labels[size_t(y * w + x)] != k) continue;
        const float dd = std::sqrt(float((x - p.x) * (x - p.x) + (y - p.y) * (y - p.y)));
        // Strictly less: of equally near pixels the first in scan order stays, and one at 1024 or
        // beyond never replaces the starting record.
        if (dd < r.distance) r = {k, dd, double(x), double(y)};
      }
    out.records.push_back(r);
  }
  return out;
}

TEST(GrowRegion, TakesPixelsDepthFirstLastPushedFirst) {
  ContourFixture f(5, 5);
  f.Edge(2, 2) = f.Edge(1, 3) = f.Edge(2, 3) = f.Edge(3, 3) = 255;
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({2, 2}, 10), kMorvendOk);
  // From the seed the three lower neighbours are pushed left to right, so
  // the lowest-right one comes next.
  EXPECT_EQ(scan.List(0), (Pixels{{2, 2}, {3, 3}, {2, 3}, {1, 3}}));
}

TEST(GrowRegion, ClampsNeighboursAtTheRoiBorder) {
  ContourFixture f(3, 2);
  for (int32_t y = 0; y < 2; ++y) f.Line(0, 2, y);
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({0, 0}, 10), kMorvendOk);
  // The seed pushes (1,0), (0,1), (1,1). (1,1) comes off first and pushes (2,0), (2,1), which are
  // both taken before the two left from the seed.
  EXPECT_EQ(scan.List(0), (Pixels{{0, 0}, {1, 1}, {2, 1}, {2, 0}, {0, 1}, {1, 0}}));
}

TEST(CollectSeedRegions, MatchesThePlainScanOnRandomMaps) {
  std::mt19937 random(7);
  // On average a quarter of the pixels can start a region and three eighths can only extend one.
  const uint8_t values[] = {0, 0, 0, 255, 255, 128, 1, 254};
  for (int32_t trial = 0; trial < 80; ++trial) {
    // Small maps, where windows overlap and meet the border, then larger
    // ones, where the regions reach the far window by long ways round.
    const uint32_t span = trial < 60 ? 40 : 120;
    const int32_t w = 5 + int32_t(random() % span), h = 5 + int32_t(random() % span);
    ContourFixture f(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) f.Edge(x, y) = values[random() % std::size(values)];
    f.context.hasPath = trial % 4 == 3;
    // From -3 to w + 2 across and -3 to h + 2 down, so some points lie outside the ROI and some
    // windows are clipped or empty.
    const IntPoint p{int32_t(random() % uint32_t(w + 6)) - 3, int32_t(random() % uint32_t(h + 6)) - 3};
    f.context.roiStrokeEnd = {int32_t(random() % uint32_t(w)), int32_t(random() % uint32_t(h))};
    const int32_t mode = int32_t(random() % 12);
    SeedScan scan(f);
    const int32_t code = scan.Run(p, mode);
    const PlainScan plain = PlainSeedScan(f.context, f.edgeMap, p, mode);
    // Either there was no window or no seed in it; the plain scan must then have found nothing as
    // well.
    if (code != kMorvendOk) {
      EXPECT_TRUE(plain.lists.empty()) << "trial " << trial;
      continue;
    }
    ASSERT_EQ(scan.regions.ListCount(), int32_t(plain.lists.size())) << "trial " << trial;
    ASSERT_EQ(scan.records.size(), plain.records.size()) << "trial " << trial;
    for (size_t k = 0; k < plain.lists.size(); ++k) {
      EXPECT_EQ(scan.List(int32_t(k)), plain.lists[k]) << "trial " << trial << " list " << k;
      EXPECT_EQ(scan.records[k].label, plain.records[k].label) << "trial " << trial;
      EXPECT_EQ(scan.records[k].distance, plain.records[k].distance) << "trial " << trial;
      EXPECT_EQ(scan.records[k].x, plain.records[k].x) << "trial " << trial;
      EXPECT_EQ(scan.records[k].y, plain.records[k].y) << "trial " << trial;
    }
    // Labels are read inside the two windows only, and complete there.
    const IntRect windows[] = {SearchWindow(p.x, p.y, f.context.hasPath ? 3 : mode, w, h),
                               SearchWindow(f.context.roiStrokeEnd.x, f.context.roiStrokeEnd.y, mode, w, h)};
    // The second window, around the stroke's end, takes the mode as given even when there is a
    // path.
    for (const IntRect& win : windows)
      for (int32_t y = win.y0; y < win.y1; ++y)
        for (int32_t x = win.x0; x < win.x1; ++x)
          ASSERT_EQ(scan.Label(x, y), plain.labels[size_t(y * w + x)]) << "trial " << trial;
  }
}

TEST(GrowRegionMembers, KeepsOfThePlainListWhatTheRouteReads) {
  std::mt19937 random(11);
  const uint8_t values[] = {0, 0, 255, 255, 255, 128, 1};
  for (int32_t trial = 0; trial < 60; ++trial) {
    const int32_t w = 3 + int32_t(random() % 50), h = 3 + int32_t(random() % 50);
    ContourFixture f(w, h);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) f.Edge(x, y) = values[random() % std::size(values)];
    const IntPoint p{int32_t(random() % uint32_t(w)), int32_t(random() % uint32_t(h))};
    SeedScan scan(f);
    if (scan.Run(p, 8) != kMorvendOk) continue;
    const PlainScan plain = PlainSeedScan(f.context, f.edgeMap, p, 8);
    ASSERT_EQ(scan.regions.ListCount(), int32_t(plain.lists.size())) << "trial " << trial;
    for (size_t k = 0; k < plain.lists.size(); ++k) {
      const Pixels& list = plain.lists[k];
      // The anchor on a pixel of the region, or off it at the ROI's corner.
      const IntPoint at = trial % 3 == 2 ? IntPoint{0, 0} : list[random() % list.size()];
      ChosenRegion region;
      // The regions are grown one after another from the same scan, so each call must also cope
      // with the state the previous one left.
      GrowRegionMembers(scan.regions, int32_t(k + 1), {double(at.x), double(at.y)}, region);
      const std::string where = "trial " + std::to_string(trial) + " region " + std::to_string(k);
      ASSERT_EQ(region.pixelCount, list.size()) << where;
      std::vector<IntPoint> points;
      for (const Point2d& q : RegionPoints(region)) points.push_back({int32_t(q.x), int32_t(q.y)});
      EXPECT_EQ(points, list) << where;
      // Starting values beyond the ROI on the opposite side, so the first pixel replaces all four.
      int32_t minX = w, minY = h, maxX = -1, maxY = -1;
      for (const IntPoint& q : list)
        minX = std::min(minX, q.x), minY = std::min(minY, q.y), maxX = std::max(maxX, q.x), maxY = std::max(maxY, q.y);
      EXPECT_EQ((std::vector<int32_t>{region.minX, region.minY, region.maxX, region.maxY}),
                (std::vector<int32_t>{minX, minY, maxX, maxY}))
          << where;
      // The label image holds the region and nothing else.
      size_t labelled = 0;
      // Labels of the other regions, whether from the scan or from the growth before, must have
      // been cleared by now.
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const uint8_t b = scan.labels.get().At(x, y);
          ASSERT_TRUE(b == 0 || b == k + 1) << where;
          labelled += b != 0;
        }
      EXPECT_EQ(labelled, list.size()) << where;
      // The order table starts two pixels left of the anchor. With the anchor at (0,0) it begins
      // at column -2, and its entries outside the ROI must read kNotInRegion.
      EXPECT_EQ(region.orderOrigin.x, at.x - 2) << where;
      for (int32_t j = 0; j < kGrowthOrderSide; ++j)
        for (int32_t i = 0; i < kGrowthOrderSide; ++i) {
          const IntPoint q{region.orderOrigin.x + i, region.orderOrigin.y + j};
          // An entry is the pixel's position in the growth order, so the plain list gives it
          // directly.
          const auto found = std::find(list.begin(), list.end(), q);
          const size_t expected = found == list.end() ? kNotInRegion : size_t(found - list.begin());
          EXPECT_EQ(region.order[j][i], expected) << where << " pixel " << q.x << "," << q.y;
        }
    }
  }
}

TEST(GrowRegion, DeepStackAndLongListKeepTheOrder) {
  ContourFixture f(700, 500);
  // Every seventh row is weak but not 0, so all 350000 pixels form a single region.
  for (int32_t y = 0; y < 500; ++y) f.Line(0, 699, y, y % 7 == 3 ? 128 : 255);
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({350, 250}, 10), kMorvendOk);
  const PlainScan plain = PlainSeedScan(f.context, f.edgeMap, {350, 250}, 10);
  ASSERT_EQ(plain.lists.size(), 1u);
  EXPECT_EQ(scan.List(0), plain.lists[0]);
  EXPECT_GT(scan.regions.stack.capacity, size_t(1) << 16);  // the stack has grown
}

TEST(CollectSeedRegions, OnlyAPixelOf255InsideTheWindowStartsARegion) {
  ContourFixture f(40, 40);
  // Values 1..254 fill the window and touch 255 pixels just outside it.
  for (int32_t y = 10; y <= 30; ++y) f.Line(10, 30, y, uint8_t(1 + (y * 7) % 254));
  f.Line(8, 31, 9);  // row above the window, all 255
  SeedScan scan(f);
  // The 255 row at y = 9 touches the window's top row, yet it lies outside and so cannot seed.
  EXPECT_EQ(scan.Run({20, 20}, 10), kMorvendNoContour);
  EXPECT_TRUE(scan.records.empty());
  // One 255 pixel inside makes it one region that takes in all of it.
  f.Edge(25, 25) = 255;
  ASSERT_EQ(scan.Run({20, 20}, 10), kMorvendOk);
  ASSERT_EQ(scan.records.size(), 1u);
  const std::vector<IntPoint> region = scan.List(0);
  // The 21 x 21 window plus the 24 pixels of row 9, from column 8 to 31; (25,25) was already part
  // of the square.
  EXPECT_EQ(region.size(), 21u * 21u + 24u);
  EXPECT_NE(std::find(region.begin(), region.end(), IntPoint{8, 9}), region.end());
}

TEST(CollectSeedRegions, RegionEnteringOnlyThroughWeakPixelsIsNotFound) {
  ContourFixture f(60, 40);
  f.Line(40, 55, 20);           // 255 outside the window
  f.Line(25, 39, 20, 128);      // reaches into the window with 128 only
  f.Line(14, 18, 14);           // one region inside
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({20, 20}, 10), kMorvendOk);
  ASSERT_EQ(scan.records.size(), 1u);
  // Only the line at row 14, columns 14 to 18.
  EXPECT_EQ(scan.List(0).size(), 5u);
  EXPECT_EQ(scan.Label(30, 20), 0);  // inside the window
}

TEST(CollectSeedRegions, RegionLeavingTheWindowIsFollowedToTheBorder) {
  ContourFixture f(60, 40);
  // Window 10..30 x 10..30. The region has one pixel inside, at the window's
  // corner, and runs just outside the window's right side, nearer to the
  // point, up to the ROI's top border.
  f.Edge(30, 30) = 255;
  // (31,29) touches (30,30) diagonally, which is enough to join the column to the seed.
  for (int32_t y = 0; y <= 29; ++y) f.Edge(31, y) = 255;
  f.Edge(32, 0) = 254;
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({20, 20}, 10), kMorvendOk);
  ASSERT_EQ(scan.records.size(), 1u);
  const std::vector<IntPoint> region = scan.List(0);
  // The corner pixel, 30 pixels of the column and the weak one at (32,0).
  EXPECT_EQ(region.size(), 32u);
  EXPECT_NE(std::find(region.begin(), region.end(), IntPoint{31, 0}), region.end());
  EXPECT_NE(std::find(region.begin(), region.end(), IntPoint{32, 0}), region.end());
  // (31, 20) is 11 away, but the nearest pixel is searched inside the window.
  EXPECT_EQ(scan.records[0].x, 30);
  EXPECT_EQ(scan.records[0].y, 30);
  // 10 across and 10 down: 100 + 100.
  EXPECT_EQ(scan.records[0].distance, std::sqrt(200.0f));
}

TEST(CollectSeedRegions, FirstWindowIsTheContinuationWindowWhenThereIsAPath) {
  ContourFixture f(40, 40);
  f.Line(29, 35, 20);  // nine pixels right of the point: outside half-size 8
  SeedScan scan(f);
  EXPECT_EQ(scan.Run({20, 20}, 10), kMorvendOk);
  f.context.hasPath = true;
  // The window now ends at column 28, one short of the line, although mode 10 is still passed.
  EXPECT_EQ(scan.Run({20, 20}, 10), kMorvendNoContour);
  f.Edge(28, 28) = 255;  // the window's corner
  ASSERT_EQ(scan.Run({20, 20}, 10), kMorvendOk);
  EXPECT_EQ(scan.records.size(), 1u);
  // 8 across and 8 down: 64 + 64.
  EXPECT_EQ(scan.records[0].distance, std::sqrt(128.0f));
}

TEST(CollectSeedRegions, NoWindowGives5) {
  ContourFixture f(40, 40);
  f.Line(0, 39, 0);
  SeedScan scan(f);
  EXPECT_EQ(scan.Run({-11, 0}, 10), kMorvendEmptyWindow);
  EXPECT_EQ(scan.Run({0, 50}, 10), kMorvendEmptyWindow);
  // Columns -20 to 0: the last one is inside the ROI and holds the 255 pixel at (0,0).
  EXPECT_EQ(scan.Run({-10, 0}, 10), kMorvendOk);
}

TEST(CollectSeedRegions, StopsAfterLabel255AndKeepsTheRegionsFound) {
  ContourFixture f(64, 64);
  for (int32_t y = 0; y < 64; y += 2)
    for (int32_t x = 0; x < 64; x += 2) f.Edge(x, y) = 255;  // 1024 lone pixels
  SeedScan scan(f);
  // Half-size 40 around (32,32) covers the whole map, so only the label limit ends the search for
  // seeds.
  ASSERT_EQ(scan.Run({32, 32}, 40), kMorvendOk);
  ASSERT_EQ(scan.records.size(), 255u);
  ASSERT_EQ(scan.regions.ListCount(), 255);
  for (int32_t k = 0; k < 255; ++k) {
    const IntPoint seed{2 * (k % 32), 2 * (k / 32)};  // scan order
    EXPECT_EQ(scan.records[size_t(k)].label, k + 1);
    EXPECT_EQ(scan.List(k), Pixels{seed}) << "label " << k + 1;
    EXPECT_EQ(scan.Label(seed.x, seed.y), k + 1);
    EXPECT_EQ(scan.records[size_t(k)].x, seed.x);
  }
  // The 256th seed and every later one stay unlabelled: no wrap to 0 or 1.
  EXPECT_EQ(scan.Label(2 * (255 % 32), 2 * (255 / 32)), 0);
  // The last lone pixel of the map, far beyond the first seed left out, which is at (62,14).
  EXPECT_EQ(scan.Label(62, 62), 0);
}

TEST(CollectSeedRegions, PixelsAt1024OrMoreKeepTheNoDistanceRecord) {
  ContourFixture f(1100, 1);
  f.Line(1024, 1030, 0);
  SeedScan scan(f);
  ASSERT_EQ(scan.Run({0, 0}, 1100), kMorvendOk);
  ASSERT_EQ(scan.records.size(), 1u);
  // The nearest pixel is exactly 1024 away and so not below the limit; the region is still listed,
  // but without a position.
  EXPECT_EQ(scan.records[0].distance, 1024.0f);
  EXPECT_EQ(scan.records[0].x, -1);
  EXPECT_EQ(scan.records[0].y, -1);
  // Extends the same region one pixel to the left, to the largest whole distance below the limit.
  f.Edge(1023, 0) = 255;
  ASSERT_EQ(scan.Run({0, 0}, 1100), kMorvendOk);
  EXPECT_EQ(scan.records[0].distance, 1023.0f);
  EXPECT_EQ(scan.records[0].x, 1023);
}

}  // namespace
}  // namespace morvend
