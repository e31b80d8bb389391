/*
 * Checks how scanned regions are tied to a second point and how one of them is then picked. The
 * first test paints labels by hand and looks at the nearest pixel found for each record. The
 * second grows two real regions with CollectSeedRegions, then gives ChooseRegion distance records
 * written by hand. Labels link the parts: a record with label k speaks of the k-th region met in
 * scan order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "contour/choose_region.h"
#include "contour/seed_regions.h"
#include "contour_fixture.h"

namespace morvend {
namespace {

using test::ContourFixture;
using test::WorkImage;

TEST(MatchRegionsToPoint, NearestPixelPerFirstRecordFirstInScanOrderOnTies) {
  ContourFixture f(30, 30);
  WorkImage labels(f);
  // 900 is the whole 30 x 30 block; 0 means no region, so only the pixels painted below count.
  std::memset(labels.get().Block(), 0, 900);
  const auto label = [&](int32_t x, int32_t y, uint8_t k) { labels.get().At(x, y) = k; };
  label(12, 10, 1), label(8, 10, 1);  // equal distances in one row: the left one
  label(10, 12, 2), label(10, 8, 2);  // equal distances in two rows: the upper one
  label(9, 13, 3), label(11, 7, 3);
  label(25, 25, 4);                   // outside the window
  // The labels are not in numeric order: the results must follow the order of these records.
  const std::vector<RegionRecord> first = {{4, 1, 0, 0}, {3, 1, 0, 0}, {1, 1, 0, 0}, {2, 1, 0, 0}};
  // A stale entry: the call must replace the contents, not append to them.
  std::vector<RegionRecord> second = {{9, 9, 9, 9}};
  ASSERT_EQ(MatchRegionsToPoint(first, {10, 10}, 5, labels.get(), 30, 30, second), kMorvendOk);
  ASSERT_EQ(second.size(), 4u);
  struct Want {
    int32_t label;
    float distance;
    double x, y;
  } want[] = {{4, 1024.0f, -1, -1}, {3, std::sqrt(10.0f), 11, 7}, {1, 2, 8, 10}, {2, 2, 10, 8}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(second[i].label, want[i].label) << i;
    EXPECT_EQ(second[i].distance, want[i].distance) << i;
    EXPECT_EQ(second[i].x, want[i].x) << i;
    EXPECT_EQ(second[i].y, want[i].y) << i;
  }
  // Rows 35 to 45 all lie below a ROI of 30 rows; the four matches of the call above must go too.
  EXPECT_EQ(MatchRegionsToPoint(first, {10, 40}, 5, labels.get(), 30, 30, second), kMorvendEmptyWindow);
  EXPECT_TRUE(second.empty());
}

TEST(ChooseRegion, SmallestSumStrictlyBelow1024EarlierRecordOnTies) {
  struct Case {
    std::vector<RegionRecord> first, second;
    int32_t chosen;  // 0: none
  } cases[] = {
      // equal sums: the lower label
      {{{1, 3, 1, 1}, {2, 3, 2, 2}}, {{1, 4, 11, 11}, {2, 4, 12, 12}}, 1},
      // nearest to the second point but far from the first loses
      {{{1, 20, 1, 1}, {2, 5, 2, 2}}, {{1, 1, 11, 11}, {2, 10, 12, 12}}, 2},
      // a sum of exactly 1024 is not accepted
      {{{1, 600, 1, 1}}, {{1, 424, 11, 11}}, 0},
      {{{1, 600, 1, 1}}, {{1, 423.5f, 11, 11}}, 1},
      // not reaching the second window
      {{{1, 0, 1, 1}}, {{1, 1024, -1, -1}}, 0},
      {{}, {}, 0},
  };
  // Two regions: label 1 a row, label 2 a column.
  ContourFixture f(20, 20);
  // Row 1 is scanned before row 5, and the empty rows between keep the two regions apart, so this
  // line gets label 1.
  f.Line(1, 3, 1);
  f.Edge(2, 5) = f.Edge(2, 6) = 255;
  WorkImage visited(f), labels(f);
  std::vector<RegionRecord> scanned;
  RegionPixelLists regions;
  ASSERT_EQ(CollectSeedRegions(f.context, f.edgeMap, {2, 3}, 10, visited.get(), labels.get(),
                               scanned, regions),
            0);
  ASSERT_EQ(regions.ListCount(), 2);
  const std::vector<std::vector<IntPoint>> lists = {{{1, 1}, {2, 1}, {3, 1}}, {{2, 5}, {2, 6}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Values that no record holds: a case without a choice must leave both points as they are.
    Point2d snapStart{-5, -5}, snapEnd{-6, -6};
    ChosenRegion region;
    region.pixelCount = 99;
    bool retry = true;
    ChooseRegion(regions, c.first, c.second, snapStart, snapEnd, region, retry);
    const std::vector<Point2d> points = RegionPoints(region);
    EXPECT_EQ(retry, c.chosen == 0) << "case " << i;
    if (c.chosen == 0) {
      EXPECT_FALSE(region.Exists()) << "case " << i;
      EXPECT_TRUE(points.empty()) << "case " << i;
      EXPECT_EQ(snapStart.x, -5) << "case " << i;
      EXPECT_EQ(snapEnd.y, -6) << "case " << i;
      continue;
    }
    const auto& list = lists[size_t(c.chosen - 1)];
    ASSERT_EQ(points.size(), list.size()) << "case " << i;
    for (size_t j = 0; j < list.size(); ++j) {
      EXPECT_EQ(points[j].x, list[j].x) << "case " << i;
      EXPECT_EQ(points[j].y, list[j].y) << "case " << i;
    }
    // Label k's records sit at (k, k) and (10 + k, 10 + k), so the anchors show which pair was
    // taken.
    EXPECT_EQ(snapStart.x, c.chosen) << "case " << i;
    EXPECT_EQ(snapStart.y, c.chosen) << "case " << i;
    EXPECT_EQ(snapEnd.x, 10 + c.chosen) << "case " << i;
    EXPECT_EQ(snapEnd.y, 10 + c.chosen) << "case " << i;
  }
}

}  // namespace
}  // namespace morvend
