// The junction bands held against a plain pass written from their
// description: every pixel that is no chain pixel, lies inside the image's
// outermost rows and columns, within kKnotReach of a knot (a chain end, or
// a pixel where the chain branches three or more ways) and within
// kBandReach of a chain pixel, and whose code reaches the band code. The
// chains are straight lines with ends and right-angled junctions (no tips,
// so no spur is left aside), on widths either side of the 64-pixel words.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "edge_tracing.h"
#include "junction_bands.h"

namespace {

using zembor::kBandReach;
using zembor::kEdge;
using zembor::kKnotReach;

struct Scene {
  int32_t width, height;
  std::vector<uint8_t> classes;
  std::vector<uint16_t> codes;

  Scene(int32_t w, int32_t h) : width(w), height(h), classes(size_t(w) * size_t(h), zembor::kNone), codes(classes.size()) {}
  bool Chain(int32_t x, int32_t y) const {
    return x >= 0 && y >= 0 && x < width && y < height && classes[size_t(y) * size_t(width) + size_t(x)] == kEdge;
  }
  void Row(int32_t y, int32_t x0, int32_t x1) {
    for (int32_t x = x0; x <= x1; ++x) classes[size_t(y) * size_t(width) + size_t(x)] = kEdge;
  }
  void Column(int32_t x, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y) classes[size_t(y) * size_t(width) + size_t(x)] = kEdge;
  }
};

// Runs of chain pixels round the ring of (x, y)'s eight neighbours.
int32_t Runs(const Scene& s, int32_t x, int32_t y) {
  const int32_t dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1}, dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  int32_t runs = 0;
  for (int32_t k = 0; k < 8; ++k)
    runs += int32_t(s.Chain(x + dx[k], y + dy[k]) && !s.Chain(x + dx[(k + 7) % 8], y + dy[(k + 7) % 8]));
  return runs;
}

int32_t Neighbours(const Scene& s, int32_t x, int32_t y) {
  int32_t n = 0;
  for (int32_t v = -1; v <= 1; ++v)
    for (int32_t u = -1; u <= 1; ++u) n += int32_t((u != 0 || v != 0) && s.Chain(x + u, y + v));
  return n;
}

// Counts of marked pixels over rectangles, from a summed-area table.
struct AreaCounts {
  int32_t width, height;
  std::vector<int32_t> sums;  // (width + 1) x (height + 1)
  AreaCounts(const std::vector<uint8_t>& marks, int32_t w, int32_t h)
      : width(w), height(h), sums(size_t(w + 1) * size_t(h + 1), 0) {
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        At(x + 1, y + 1) = int32_t(marks[size_t(y) * size_t(w) + size_t(x)] != 0) + At(x, y + 1) + At(x + 1, y) - At(x, y);
  }
  int32_t& At(int32_t x, int32_t y) { return sums[size_t(y) * size_t(width + 1) + size_t(x)]; }
  // Whether any pixel within `reach` (Chebyshev) of (x, y) is marked.
  bool Near(int32_t x, int32_t y, int32_t reach) {
    const int32_t x0 = std::max(0, x - reach), y0 = std::max(0, y - reach);
    const int32_t x1 = std::min(width, x + reach + 1), y1 = std::min(height, y + reach + 1);
    return At(x1, y1) - At(x0, y1) - At(x1, y0) + At(x0, y0) > 0;
  }
};

std::vector<uint8_t> PlainBands(const Scene& s, uint16_t bandCode) {
  std::vector<uint8_t> knot(s.classes.size(), 0), chain(s.classes.size(), 0), map(s.classes.size(), 0);
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) {
      const size_t i = size_t(y) * size_t(s.width) + size_t(x);
      chain[i] = uint8_t(s.Chain(x, y));
      if (chain[i] && (Neighbours(s, x, y) == 1 || Runs(s, x, y) >= 3)) knot[i] = 1;
    }
  AreaCounts knots(knot, s.width, s.height), chains(chain, s.width, s.height);
  for (int32_t y = 1; y < s.height - 1; ++y)
    for (int32_t x = 1; x < s.width - 1; ++x) {
      const size_t i = size_t(y) * size_t(s.width) + size_t(x);
      if (!chain[i] && s.codes[i] >= bandCode && knots.Near(x, y, kKnotReach) && chains.Near(x, y, kBandReach))
        map[i] = 255;
    }
  return map;
}

// The marks of `map` within `reach` (Chebyshev) of the image's middle.
std::vector<uint8_t> Within(const std::vector<uint8_t>& map, int32_t width, int32_t height, int32_t reach) {
  std::vector<uint8_t> kept(map.size(), 0);
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (std::abs(x - width / 2) <= reach && std::abs(y - height / 2) <= reach)
        kept[size_t(y) * size_t(width) + size_t(x)] = map[size_t(y) * size_t(width) + size_t(x)];
  return kept;
}

// Rows of seven chain pixels, 12 apart, every sixth row: each has two ends.
Scene ShortRows(int32_t width, int32_t height) {
  Scene s(width, height);
  for (int32_t y = 4; y < height - 4; y += 6)
    for (int32_t x = 4; x + 8 < width - 4; x += 12) s.Row(y, x, x + 6);
  return s;
}

TEST(JunctionBands, MatchThePlainPassAcrossWordEdges) {
  std::mt19937 random(7);
  constexpr uint16_t kBandCode = 100;
  for (const int32_t width : {20, 63, 64, 65, 127, 129, 200}) {
    Scene s(width, 40);
    // A row from near the left side to near the right one, a column from
    // the top down onto it (a T at right angles), a short row ending in the
    // open, and one that runs to the last column chains may hold.
    s.Row(20, 2, width - 3);
    s.Column(width / 2, 1, 20);
    s.Row(32, width / 3, std::min(width - 1, width / 3 + 9));
    s.Row(8, width - 6, width - 2);
    for (uint16_t& code : s.codes) code = uint16_t(random() % 200);
    std::vector<uint8_t> map(s.classes.size(), 0);
    const size_t added = zembor::AddJunctionBands(s.classes, s.codes.data(), kBandCode, width, s.height, width, 255, map.data());
    const std::vector<uint8_t> expected = PlainBands(s, kBandCode);
    EXPECT_EQ(map, expected) << "width " << width;
    EXPECT_EQ(added, size_t(std::count(expected.begin(), expected.end(), 255))) << "width " << width;
    EXPECT_GT(added, 0u) << "width " << width;
  }
}

// Past the budget, the bands within the largest square round the image's
// middle that keeps the map inside it, and none outside; nor any farther
// from the middle than the caller allows.
TEST(JunctionBands, KeepTheMiddlePastTheLargestBandedMap) {
  struct Case {
    int32_t width, height, farthest;  // the reach the square may have at most
  };
  for (const Case c : {Case{760, 700, 760}, Case{800, 800, 200 + 2 * kKnotReach}}) {
    // Many short rows: each has two ends, and every code reaches the band
    // code, so that the bands alone would nearly fill the image.
    Scene s = ShortRows(c.width, c.height);
    std::fill(s.codes.begin(), s.codes.end(), uint16_t(500));
    const std::vector<uint8_t> all = PlainBands(s, 100);
    const auto chains = size_t(std::count(s.classes.begin(), s.classes.end(), kEdge));
    ASSERT_GT(chains + size_t(std::count(all.begin(), all.end(), 255)), zembor::kLargestBandedMap);
    auto within = [&](int32_t reach) { return Within(all, c.width, c.height, reach); };
    auto fits = [&](int32_t reach) {
      const std::vector<uint8_t> kept = within(reach);
      return chains + size_t(std::count(kept.begin(), kept.end(), 255)) <= zembor::kLargestBandedMap;
    };
    // The largest reach that fits: it fits at 0 (a single pixel), not at
    // the image's size.
    int32_t reach = 0, tooFar = std::max(c.width, c.height);
    while (tooFar - reach > 1) {
      const int32_t middle = (reach + tooFar) / 2;
      (fits(middle) ? reach : tooFar) = middle;
    }
    reach = std::min(reach, c.farthest);
    const std::vector<uint8_t> expected = within(reach);
    ASSERT_GT(reach, 100);
    std::vector<uint8_t> map(s.classes.size(), 0);
    const size_t added = zembor::AddJunctionBands(s.classes, s.codes.data(), 100, c.width, c.height, c.farthest, 255, map.data());
    EXPECT_EQ(map, expected) << c.width << " x " << c.height;
    EXPECT_EQ(added, size_t(std::count(expected.begin(), expected.end(), 255))) << c.width << " x " << c.height;
    EXPECT_LE(chains + added, zembor::kLargestBandedMap);
  }
}

// Within the budget too, no band farther from the middle than the caller
// allows.
TEST(JunctionBands, StayWithinTheReachTheyAreGiven) {
  for (const int32_t farthest : {0, 37, 64, 200}) {
    Scene s = ShortRows(150, 130);
    std::fill(s.codes.begin(), s.codes.end(), uint16_t(500));
    const std::vector<uint8_t> expected = Within(PlainBands(s, 100), s.width, s.height, farthest);
    std::vector<uint8_t> map(s.classes.size(), 0);
    const size_t added = zembor::AddJunctionBands(s.classes, s.codes.data(), 100, s.width, s.height, farthest, 255,
                                                  map.data());
    EXPECT_EQ(map, expected) << "farthest " << farthest;
    EXPECT_EQ(added, size_t(std::count(expected.begin(), expected.end(), 255))) << "farthest " << farthest;
  }
}

}  // namespace
