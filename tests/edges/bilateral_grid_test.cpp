// The bilateral grid, value for value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "edges/bilateral_grid.h"
#include "edges/grid_smoother.h"
#include "entry/parallel_team.h"
#include "entry/working_memory.h"

namespace morvend {
namespace {

// Checks the grid smoother and BilateralFilter against results worked out independently. Byte
// images pass through Smoothed, which loads, smooths and stores a Plane, and are held against
// Expected to within rounding; float images go straight to BilateralFilter and must equal
// ReferenceFilter exactly. Further tests cover thread teams, the memory kept between runs and
// empty input; the kept-memory test depends on the order of its runs, since the buffers outlive
// each smoother. A Plane's rows point into its own bytes, so moving one keeps them valid, while
// the rows of a copy would still point into the source.
struct Plane {
  int32_t width, height;
  std::vector<uint8_t> bytes;  // row-major
  std::vector<uint8_t*> rows;

  Plane(int32_t w, int32_t h, uint8_t fill = 0) : width(w), height(h), bytes(size_t(w) * size_t(h), fill) {
    for (int32_t y = 0; y < h; ++y) rows.push_back(bytes.data() + size_t(y) * size_t(w));
  }
  uint8_t& At(int32_t x, int32_t y) { return rows[size_t(y)][x]; }
};

Plane Smoothed(Plane& in) {
  GridSmoother smoother;
  EXPECT_TRUE(smoother.Load(in.rows.data(), in.width, in.height));
  smoother.Smooth(kSpaceSampling, kRangeSampling);
  // The fill of 99 differs from the constant images' values, so a pixel that Store left unwritten
  // would show up there.
  Plane out(in.width, in.height, 99);
  ByteImage destination{out.rows.data(), in.width, in.height};
  smoother.Store(destination);
  return out;
}

// The expected output, worked out another way: the range axis holds every
// pixel in one cell, where value and weight are blurred alike, so the
// filter is a normalised 1-4-6-4-1 blur over the x-y cells (cells beyond the
// interior held at zero), read back bilinearly.
std::vector<double> Expected(const Plane& in) {
  const int32_t w = in.width, h = in.height;
  // The 1.5 is written out, so it has to agree with kSpaceSampling, which Smoothed passes. The 5
  // extra cells leave two in front and enough behind for the read's upper neighbour: for w = 15,
  // int(14 / 1.5) + 5 = 14 cells, the last pixel reads cells 11 and 12, and cell 13 is border.
  const int32_t sx = int32_t((w - 1) / 1.5) + 5, sy = int32_t((h - 1) / 1.5) + 5;
  std::vector<double> value(size_t(sx * sy)), weight(size_t(sx * sy));
  auto at = [&](std::vector<double>& g, int32_t gx, int32_t gy) -> double& { return g[size_t(gx * sy + gy)]; };
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      // Adding 0.5 before truncating rounds to the nearest cell: x = 1 and x = 2 both land in cell
      // 3, x = 3 in cell 4.
      const int32_t gx = int32_t(x / 1.5 + 0.5) + 2, gy = int32_t(y / 1.5 + 0.5) + 2;
      at(value, gx, gy) += in.bytes[size_t(y * w + x)] / 255.0;
      at(weight, gx, gy) += 1;
    }
  for (std::vector<double>* g : {&value, &weight}) {
    for (int32_t axis = 0; axis < 2; ++axis)
      for (int32_t pass = 0; pass < 2; ++pass) {
        // Starting from zeros keeps the border cells at zero, as the loops below write only the
        // interior. Two passes of 1/4, 1/2, 1/4 along one axis make the 1-4-6-4-1 kernel over 16.
        std::vector<double> next(g->size(), 0.0);
        for (int32_t gx = 1; gx < sx - 1; ++gx)
          for (int32_t gy = 1; gy < sy - 1; ++gy) {
            const int32_t dx = axis == 0, dy = axis == 1;
            next[size_t(gx * sy + gy)] = 0.25 * (at(*g, gx - dx, gy - dy) + at(*g, gx + dx, gy + dy)) +
                                         0.5 * at(*g, gx, gy);
          }
        *g = next;
      }
  }
  std::vector<double> out(size_t(w * h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // Unlike the splat, the read position keeps its fraction: x = 1 gives 2.67, so cell 2 counts
      // for 1/3 and cell 3 for 2/3.
      const double fx = x / 1.5 + 2, fy = y / 1.5 + 2;
      const int32_t x0 = int32_t(fx), y0 = int32_t(fy);
      double sum = 0;
      for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j) {
          const double wgt = (i ? fx - x0 : 1 - (fx - x0)) * (j ? fy - y0 : 1 - (fy - y0));
          const double d = at(weight, x0 + i, y0 + j);
          // Each cell is divided by its own weight before interpolation; interpolating value and
          // weight first and dividing once would give another result.
          sum += wgt * (d == 0 ? 0 : at(value, x0 + i, y0 + j) / d);
        }
      out[size_t(y * w + x)] = 255 * sum;
    }
  return out;
}

// The 0.5 allows for rounding to a whole byte and the 1e-3 for float against double arithmetic. A
// failed ASSERT leaves only this function, so the calling test carries on.
void ExpectMatches(Plane& in, const char* what) {
  const Plane out = Smoothed(in);
  const std::vector<double> expected = Expected(in);
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_LE(std::abs(out.bytes[i] - expected[i]), 0.5 + 1e-3)
        << what << ": pixel " << i << " is " << int(out.bytes[i]) << ", expected " << expected[i];
}

TEST(BilateralGrid, OnePixelComesBackUnchanged) {
  for (uint8_t v : {0, 1, 137, 255}) {
    Plane in(1, 1, v);
    EXPECT_EQ(Smoothed(in).bytes[0], v);
  }
}

TEST(BilateralGrid, ConstantImageComesBackUnchanged) {
  for (uint8_t v : {0, 77, 255}) {
    Plane in(37, 23, v);
    const Plane out = Smoothed(in);
    for (uint8_t b : out.bytes) ASSERT_EQ(b, v);
  }
}

// Pixels 7 and 8 share x cell 7, so the bright pixel is averaged with a dark one even before the
// blur. The blur reaches two cells, x cells 5 to 9 here, while pixel (0, 0) reads cell 2 alone and
// so must stay exactly 0.
TEST(BilateralGrid, SpreadsABrightPixelOverItsNeighbours) {
  Plane in(15, 12, 0);
  in.At(7, 6) = 255;
  Plane out = Smoothed(in);
  EXPECT_LT(out.At(7, 6), 255);
  EXPECT_GT(out.At(7, 6), out.At(9, 6));
  EXPECT_GT(out.At(8, 6), 0);
  EXPECT_GT(out.At(7, 5), 0);
  EXPECT_EQ(out.At(0, 0), 0);
  ExpectMatches(in, "bright pixel");
}

TEST(BilateralGrid, MatchesTheNormalisedBlurOnAnyImage) {
  std::mt19937 random(5);
  for (auto [w, h] : {std::pair{1, 9}, {2, 2}, {9, 1}, {31, 17}, {64, 48}}) {
    Plane in(w, h);
    for (uint8_t& b : in.bytes) b = uint8_t(random());
    ExpectMatches(in, "random");
    for (uint8_t b : Smoothed(in).bytes) ASSERT_LE(b, 255);  // and never negative: bytes
  }
}

// The filter as the algorithm reads, loop by loop over the whole grid:
// splat, six passes of the 1-2-1 kernel with the grids exchanged before
// each, normalisation, trilinear slice; the same sums in the same order.
FloatImage ReferenceFilter(const FloatImage& in, float space, float range) {
  const int32_t w = in.width, h = in.height;
  // Both extremes start from the first value, so the image must hold at least one pixel.
  float vmin = in.values[0], vmax = in.values[0];
  for (float v : in.values) vmin = std::min(vmin, v), vmax = std::max(vmax, v);
  const int32_t sx = int32_t(float(w - 1) / space) + 5, sy = int32_t(float(h - 1) / space) + 5;
  const int32_t sz = int32_t((vmax - vmin) / range) + 5;
  // z runs fastest, then y, then x.
  const auto index = [&](int32_t x, int32_t y, int32_t z) { return (size_t(x) * size_t(sy) + size_t(y)) * size_t(sz) + size_t(z); };
  std::vector<GridCell> a(size_t(sx) * size_t(sy) * size_t(sz), GridCell{0, 0}), b = a;
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      const float v = in.At(x, y);
      GridCell& c = a[index(int32_t(float(x) / space + 0.5f) + 2, int32_t(float(y) / space + 0.5f) + 2,
                            int32_t(float(v - vmin) / range + 0.5f) + 2)];
      c.value += v;
      c.weight += 1.0f;
    }
  // Passes 0 and 1 blur along x, 2 and 3 along y, 4 and 5 along z. Swapping first makes the newest
  // grid the source b, and the result always ends in a. Both grids start with zero borders that no
  // pass writes, so these stay zero through the swaps.
  for (int32_t pass = 0; pass < 6; ++pass) {
    std::swap(a, b);
    const int32_t dx = pass / 2 == 0, dy = pass / 2 == 1, dz = pass / 2 == 2;
    for (int32_t x = 1; x < sx - 1; ++x)
      for (int32_t y = 1; y < sy - 1; ++y)
        for (int32_t z = 1; z < sz - 1; ++z) {
          const GridCell& l = b[index(x - dx, y - dy, z - dz)];
          const GridCell& c = b[index(x, y, z)];
          const GridCell& r = b[index(x + dx, y + dy, z + dz)];
          // The grouping matters: float addition is not associative, and the results are compared
          // for exact equality.
          a[index(x, y, z)] = {((l.value + r.value) + 2.0f * c.value) * 0.25f,
                               ((l.weight + r.weight) + 2.0f * c.weight) * 0.25f};
        }
  }
  for (GridCell& c : a) {
    // An empty cell is divided by 1, which keeps its zero instead of producing a NaN.
    const float d = c.weight == 0.0f ? 1.0f : c.weight;
    c.value /= d;
    c.weight /= d;
  }
  FloatImage out(w, h);
  // Splits a grid coordinate into its two neighbouring cells and the fraction between them; the
  // clamps keep both indices inside the grid.
  const auto locate = [](float f, int32_t size, int32_t& i0, int32_t& i1, float& t) {
    i0 = std::min(int32_t(f), size - 1);
    i1 = std::min(i0 + 1, size - 1);
    t = f - float(i0);
  };
  for (int32_t x = 0; x < w; ++x)
    for (int32_t y = 0; y < h; ++y) {
      int32_t x0, x1, y0, y1, z0, z1;
      float tx, ty, tz;
      locate(float(x) / space + 2.0f, sx, x0, x1, tx);
      locate(float(y) / space + 2.0f, sy, y0, y1, ty);
      locate(float(in.At(x, y) - vmin) / range + 2.0f, sz, z0, z1, tz);
      float sum = 0.0f;
      for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
          for (int32_t k = 0; k < 2; ++k) {
            const float wx = i ? tx : 1.0f - tx, wy = j ? ty : 1.0f - ty, wz = k ? tz : 1.0f - tz;
            // The order of the products and of the i, j, k loops is part of the expected result,
            // since another order could round differently.
            sum += (wx * wy) * wz * a[index(i ? x1 : x0, j ? y1 : y0, k ? z1 : z0)].value;
          }
      out.At(x, y) = sum;
    }
  return out;
}

// On one occupied z layer (the smoother's case) and on several.
TEST(BilateralGrid, EqualsTheFilterComputedPassByPass) {
  std::mt19937 random(23);
  for (auto [w, h] : {std::pair{1, 1}, {7, 3}, {53, 41}, {120, 90}}) {
    FloatImage in(w, h);
    for (float& v : in.values) v = float(random() % 256) / 255.0f;
    // With values spanning 0 to 1, range 200 puts all pixels in z cell 2. Range 1.9 still gives a
    // depth of 5, but int(1 / 1.9 + 0.5) = 1 lifts the brightest into cell 3, so two layers are
    // occupied. Range 0.3 gives a depth of 8 with cells 2 to 5 in use.
    for (const float range : {200.0f, 1.9f, 0.3f}) {
      FloatImage out;
      BilateralFilter(in, kSpaceSampling, range, out);
      EXPECT_EQ(out.values, ReferenceFilter(in, kSpaceSampling, range).values) << w << "x" << h << " " << range;
    }
  }
}

TEST(BilateralGrid, OneThreadAndManyGiveTheSameResult) {
  std::mt19937 random(11);
  FloatImage in(211, 157);
  for (float& v : in.values) v = float(random() % 256) / 255.0f;
  for (const float range : {kRangeSampling, 0.3f}) {  // one occupied z layer, and several
    FloatImage single;
    {
      // The inner block ends this forced size before the loop below forces another.
      const ForcedTeamSize one(1);
      BilateralFilter(in, kSpaceSampling, range, single);
    }
    // Uneven shares too: 211 columns over 3 or 7 threads.
    for (const int32_t threads : {2, 3, 7, 8}) {
      const ForcedTeamSize team(threads);
      FloatImage many;
      BilateralFilter(in, kSpaceSampling, range, many);
      EXPECT_EQ(single.values, many.values) << threads << " " << range;
    }
  }
}

// The middle checks pin bounds rather than exact sizes: work of 4096 stays on one thread, 160000
// must get a team, and 2560000 the largest one.
TEST(BilateralGrid, TeamFollowsTheImageSize) {
  EXPECT_EQ(TeamForWork(ParallelLoop::kBilateralGrid, 1), 1);
  EXPECT_EQ(TeamForWork(ParallelLoop::kBilateralGrid, 64 * 64), 1);  // small work: no team
  EXPECT_GT(TeamForWork(ParallelLoop::kBilateralGrid, 400 * 400), 1);
  EXPECT_EQ(TeamForWork(ParallelLoop::kBilateralGrid, 1600 * 1600), kLargestTeam);
}

size_t KeptSmoothingBytes() {
  return KeptBytes<std::vector<float>>(KeptBuffer::kSmootherInput) +
         KeptBytes<std::vector<float>>(KeptBuffer::kSmootherOutput) +
         KeptBytes<GridCells>(KeptBuffer::kGridA) + KeptBytes<GridCells>(KeptBuffer::kGridB);
}

// What is kept between runs follows the recent runs: a large run's memory
// goes once kRecentRequests smaller runs have followed it, and a run of
// the same size as the one before runs in its memory, taking nothing fresh.
TEST(GridSmoother, KeepsTheMemoryOfTheLargestRecentRunOnly) {
  Plane large(300, 200), small(120, 90);
  for (size_t i = 0; i < large.bytes.size(); ++i) large.bytes[i] = uint8_t(i * 13);
  for (size_t i = 0; i < small.bytes.size(); ++i) small.bytes[i] = uint8_t(i * 7);
  // Two float planes, and the two grids of a single layer: one cell per
  // (gx, gy) splatted, two for the result.
  const auto keptFor = [](int32_t w, int32_t h) {
    const size_t columns = size_t(int32_t(float(w - 1) / 1.5f) + 5) * size_t(int32_t(float(h - 1) / 1.5f) + 5);
    return 2 * size_t(w) * size_t(h) * sizeof(float) + (1 + 2) * columns * sizeof(GridCell);
  };
  // Tiny runs first, so that whatever earlier runs of the filter kept (other
  // grid shapes) is let go.
  Plane tiny(1, 1);
  for (size_t run = 0; run <= kRecentRequests; ++run) Smoothed(tiny);
  Smoothed(large);
  EXPECT_EQ(KeptSmoothingBytes(), keptFor(300, 200));
  const Plane first = Smoothed(small);
  EXPECT_EQ(KeptSmoothingBytes(), keptFor(300, 200));  // the large run is recent
  for (size_t run = 1; run < kRecentRequests; ++run) EXPECT_EQ(Smoothed(small).bytes, first.bytes);
  EXPECT_EQ(KeptSmoothingBytes(), 0u);  // too large for any recent run: given back
  Smoothed(small);
  EXPECT_EQ(KeptSmoothingBytes(), keptFor(120, 90));
  const float* plane = SlotOf<std::vector<float>>(KeptBuffer::kSmootherInput).kept.data();
  const GridCell* grid = SlotOf<GridCells>(KeptBuffer::kGridA).kept.data();
  EXPECT_EQ(Smoothed(small).bytes, first.bytes);
  EXPECT_EQ(SlotOf<std::vector<float>>(KeptBuffer::kSmootherInput).kept.data(), plane);
  EXPECT_EQ(SlotOf<GridCells>(KeptBuffer::kGridA).kept.data(), grid);
}

TEST(GridSmoother, RefusesAnEmptyImage) {
  // The only row is null, so Load has to refuse on the sizes before it reads a pixel.
  uint8_t* rows[1] = {nullptr};
  GridSmoother smoother;
  EXPECT_FALSE(smoother.Load(rows, 0, 5));
  EXPECT_FALSE(smoother.Load(rows, 5, -1));
}

}  // namespace
}  // namespace morvend
