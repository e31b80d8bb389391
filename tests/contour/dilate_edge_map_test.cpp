/*
 * Checks the dilation of the edge map from the single neighbourhood code up to whole images.
 * NeighbourhoodCode packs the low bits of a 3 x 3 block into nine bits, and DilateEdgeMap uses
 * that code as an index into a table and writes the negated entry, leaving the outermost rows and
 * columns 0. Hand-made cases fix the shapes, then a random map is compared pixel by pixel with the
 * table.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "contour/dilate_edge_map.h"
#include "contour_fixture.h"

namespace morvend {
namespace {

using test::ContourFixture;
using test::WorkImage;
using PixelSet = std::set<std::pair<int32_t, int32_t>>;

// Does not clip at the image border, so the border cases below spell out their sets instead.
PixelSet Block3x3(int32_t cx, int32_t cy) {
  PixelSet s;
  for (int32_t y = cy - 1; y <= cy + 1; ++y)
    for (int32_t x = cx - 1; x <= cx + 1; ++x) s.insert({x, y});
  return s;
}

// The weight is 2 to the power 3 * column + row: column 2, row 0 gives 64. NeighbourhoodCode takes
// the row before the column, the reverse of Edge.
TEST(NeighbourhoodCode, WeightsGoColumnByColumn) {
  ContourFixture f(3, 3);
  const uint16_t weights[3][3] = {{1, 8, 64}, {2, 16, 128}, {4, 32, 256}};  // [row][column]
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      std::memset(f.edgeMap.Block(), 254, 9);  // even: unset
      f.Edge(x, y) = 255;
      EXPECT_EQ(NeighbourhoodCode(f.edgeMap, 1, 1), weights[y][x]) << x << "," << y;
      f.Edge(x, y) = 1;
      EXPECT_EQ(NeighbourhoodCode(f.edgeMap, 1, 1), weights[y][x]) << x << "," << y;
    }
  // 3 is odd, so all nine weights add up: 1 + 2 + 4 + ... + 256 = 511.
  std::memset(f.edgeMap.Block(), 3, 9);
  EXPECT_EQ(NeighbourhoodCode(f.edgeMap, 1, 1), 511);
}

// A set border pixel ends as 0 itself but still spreads inwards: (0, 5) sets (1, 4), (1, 5) and
// (1, 6). An image less than three pixels wide or high has no interior and comes out all 0.
TEST(DilateEdgeMap, CasesOfSetAndUnsetPixels) {
  struct Case {
    int32_t width, height;
    std::vector<std::pair<IntPoint, uint8_t>> pixels;
    PixelSet set;  // pixels that become 255; all others 0
  } cases[] = {
      {11, 11, {{{5, 5}, 255}}, Block3x3(5, 5)},
      {11, 11, {{{2, 8}, 255}}, Block3x3(2, 8)},  // nearest the border that keeps a whole block
      {11, 11, {{{5, 5}, 1}}, Block3x3(5, 5)},    // odd counts as set
      {11, 11, {{{5, 5}, 254}, {{3, 3}, 128}, {{7, 7}, 2}}, {}},
      {11, 11, {{{0, 5}, 255}}, {{1, 4}, {1, 5}, {1, 6}}},  // border pixel cleared
      {11, 11, {{{10, 10}, 255}}, {{9, 9}}},
      {11, 11, {{{5, 0}, 255}, {{5, 10}, 255}}, {{4, 1}, {5, 1}, {6, 1}, {4, 9}, {5, 9}, {6, 9}}},
      {3, 3, {{{0, 0}, 255}}, {{1, 1}}},
      {2, 9, {{{0, 4}, 255}, {{1, 4}, 255}}, {}},  // no interior
      {9, 2, {{{4, 0}, 255}, {{4, 1}, 255}}, {}},
      {1, 1, {{{0, 0}, 255}}, {}},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    ContourFixture f(c.width, c.height);
    for (const auto& [p, value] : c.pixels) f.Edge(p.x, p.y) = value;
    WorkImage out(f);
    std::memset(out.get().Block(), 77, size_t(c.width * c.height));  // stale scratch
    DilateEdgeMap(f.edgeMap, DilationTable(), out.get());
    for (int32_t y = 0; y < c.height; ++y)
      for (int32_t x = 0; x < c.width; ++x)
        EXPECT_EQ(out.get().At(x, y), c.set.count({x, y}) ? 255 : 0)
            << "case " << i << " at " << x << "," << y;
  }
}

// Every interior pixel is the byte negation of its table entry, for the
// dilation table (which takes a shortcut) and for any other table.
TEST(DilateEdgeMap, FollowsTheTableEntryOfEveryNeighbourhood) {
  // The fixed seed gives the same maps on each run.
  std::mt19937 random(3);
  NeighbourhoodTable mixed;
  // Entries run from 0 to 4, so the output is not just 0 or 255: code 1 gives 7 % 5 = 2, written
  // as 254.
  for (size_t code = 0; code < mixed.size(); ++code) mixed[code] = uint8_t(code * 7 % 5);
  NeighbourhoodTable inverted = DilationTable();
  // Here an empty neighbourhood must come out 255, where the dilation table gives 0, so a shortcut
  // past empty areas would show up.
  for (uint8_t& t : inverted) t = uint8_t(1 - t);
  const uint8_t values[] = {0, 0, 0, 255, 1, 254, 128, 3};
  const NeighbourhoodTable* tables[] = {&DilationTable(), &mixed, &inverted};
  for (const NeighbourhoodTable* table : tables) {
    ContourFixture f(37, 23);
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 37; ++x) f.Edge(x, y) = values[random() % std::size(values)];
    WorkImage out(f);
    DilateEdgeMap(f.edgeMap, *table, out.get());
    for (int32_t y = 0; y < 23; ++y)
      for (int32_t x = 0; x < 37; ++x) {
        // 36 and 22 are the last column and row of the 37 x 23 map.
        const bool interior = x > 0 && y > 0 && x < 36 && y < 22;
        const uint8_t want = interior ? uint8_t(-(*table)[NeighbourhoodCode(f.edgeMap, y, x)]) : 0;
        ASSERT_EQ(out.get().At(x, y), want) << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace morvend
