#include "edges/bilateral_grid.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <omp.h>

#include "edges/grid_blur.h"
#include "entry/parallel_team.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace morvend {
namespace {

// Grid index of an image coordinate: nearest sample, two border cells.
inline int32_t GridIndex(float position, float sampling) {
  return int32_t(position / sampling + 0.5f) + 2;
}

// Eight running minima and maxima, so that the scan is not one long chain
// of dependent comparisons.
void FindRange(const FloatImage& input, float& vmin, float& vmax) {
  const float* v = input.values.data();
  const size_t n = input.values.size();
  float lo[8], hi[8];
  for (int k = 0; k < 8; ++k) lo[k] = hi[k] = v[0];
  size_t i = 0;
#if defined(__SSE2__)
  // minps(a, b) is a < b ? a : b and maxps(a, b) is a > b ? a : b, lane by
  // lane: the same comparisons as the loop below, NaN and signed zeros alike.
  __m128 lo0 = _mm_loadu_ps(lo), lo1 = _mm_loadu_ps(lo + 4);
  __m128 hi0 = _mm_loadu_ps(hi), hi1 = _mm_loadu_ps(hi + 4);
  for (; i + 8 <= n; i += 8) {
    const __m128 a = _mm_loadu_ps(v + i), b = _mm_loadu_ps(v + i + 4);
    lo0 = _mm_min_ps(a, lo0);
    lo1 = _mm_min_ps(b, lo1);
    hi0 = _mm_max_ps(a, hi0);
    hi1 = _mm_max_ps(b, hi1);
  }
  _mm_storeu_ps(lo, lo0);
  _mm_storeu_ps(lo + 4, lo1);
  _mm_storeu_ps(hi, hi0);
  _mm_storeu_ps(hi + 4, hi1);
#endif
  for (; i + 8 <= n; i += 8)
    for (int k = 0; k < 8; ++k) {
      lo[k] = v[i + k] < lo[k] ? v[i + k] : lo[k];
      hi[k] = v[i + k] > hi[k] ? v[i + k] : hi[k];
    }
  for (; i < n; ++i) lo[0] = std::min(lo[0], v[i]), hi[0] = std::max(hi[0], v[i]);
  vmin = *std::min_element(lo, lo + 8);
  vmax = *std::max_element(hi, hi + 8);
}

// First image column of every grid column (and one past the last), so that
// the splat can hand whole grid columns to threads: neighbouring image
// columns share grid columns, and no two threads may add into one cell.
std::vector<int32_t> FirstColumns(int32_t width, int32_t sizeX, float sampling) {
  std::vector<int32_t> first(size_t(sizeX) + 1, width);
  for (int32_t x = width - 1; x >= 0; --x) first[size_t(GridIndex(float(x), sampling))] = x;
  for (int32_t g = sizeX - 1; g >= 0; --g) first[size_t(g)] = std::min(first[size_t(g)], first[size_t(g) + 1]);
  return first;
}

// What the splat works out once per image: the grid row of every image
// row, and the first image column of every grid column.
struct SplatTables {
  std::vector<int32_t> gridRow;
  std::vector<int32_t> firstColumn;
};

SplatTables MakeSplatTables(const FloatImage& input, int32_t sizeX, float spaceSampling) {
  SplatTables tables{std::vector<int32_t>(static_cast<size_t>(input.height)),
                     FirstColumns(input.width, sizeX, spaceSampling)};
  for (int32_t y = 0; y < input.height; ++y) tables.gridRow[size_t(y)] = GridIndex(float(y), spaceSampling);
  return tables;
}

// Clears grid `a` and adds every pixel into it; clears the cells of grid `b`
// that the blur never writes. A loop shared among the team: each thread
// owns whole grid columns, and within a cell the pixels add up in the order
// column by column, row by row, whatever the thread count.
void Splat(const FloatImage& input, const SplatTables& tables, float vmin, float rangeSampling,
           BilateralGrid& a, BilateralGrid& b) {
  const int32_t h = input.height;
  const size_t columnCells = a.ColumnCells();
  const int32_t sizeZ = a.sizeZ;
  const std::vector<int32_t>& first = tables.firstColumn;

#pragma omp for schedule(static)
  for (int32_t gx = 0; gx < a.sizeX; ++gx) {
    GridCell* cellsA = a.cells.data() + size_t(gx) * columnCells;
    std::memset(static_cast<void*>(cellsA), 0, columnCells * sizeof(GridCell));
    GridCell* cellsB = b.cells.data() + size_t(gx) * columnCells;
    if (gx == 0 || gx == b.sizeX - 1) {
      std::memset(static_cast<void*>(cellsB), 0, columnCells * sizeof(GridCell));
    } else {  // rows gy = 0 and sizeY - 1
      std::memset(static_cast<void*>(cellsB), 0, size_t(sizeZ) * sizeof(GridCell));
      std::memset(static_cast<void*>(cellsB + columnCells - size_t(sizeZ)), 0, size_t(sizeZ) * sizeof(GridCell));
    }
    for (int32_t x = first[size_t(gx)]; x < first[size_t(gx) + 1]; ++x) {
      const float* column = input.values.data() + size_t(x) * size_t(h);
      for (int32_t y = 0; y < h; ++y) {
        const float v = column[y];
        const int32_t gz = GridIndex(float(v - vmin), rangeSampling);
        GridCell& cell = cellsA[size_t(tables.gridRow[size_t(y)]) * size_t(sizeZ) + size_t(gz)];
        cell.value += v;
        cell.weight += 1.0f;
      }
    }
  }
}

// Splat when every pixel lands in z index 2 (see BlurAndNormaliseSingleLayer):
// into a grid of that cell alone per (gx, gy), the same sums in the same
// order as Splat makes in its z = 2 cells. The other grid needs no clearing.
void SplatSingleLayer(const FloatImage& input, const SplatTables& tables, BilateralGrid& a) {
  const int32_t h = input.height;
  const size_t columnCells = a.ColumnCells();
  const std::vector<int32_t>& first = tables.firstColumn;
  const int32_t* gridRow = tables.gridRow.data();

#pragma omp for schedule(static)
  for (int32_t gx = 0; gx < a.sizeX; ++gx) {
    GridCell* cellsA = a.cells.data() + size_t(gx) * columnCells;
    std::memset(static_cast<void*>(cellsA), 0, columnCells * sizeof(GridCell));
    for (int32_t x = first[size_t(gx)]; x < first[size_t(gx) + 1]; ++x) {
      const float* column = input.values.data() + size_t(x) * size_t(h);
      for (int32_t y = 0; y < h; ++y) {
        GridCell& cell = cellsA[size_t(gridRow[y])];
        cell.value += column[y];
        cell.weight += 1.0f;
      }
    }
  }
}

struct Corner {
  int32_t i0, i1;
  float t;
};

inline Corner Locate(float f, int32_t size) {
  const int32_t i0 = std::min(int32_t(f), size - 1);
  return {i0, std::min(i0 + 1, size - 1), f - float(i0)};
}

// The grid rows of the slice, per image row y: where the two rows iy0, iy1
// of a grid column start (in cells) and their weights.
struct SliceRows {
  std::vector<int32_t> offset0, offset1;
  std::vector<float> weight0, weight1;
};

SliceRows MakeSliceRows(int32_t height, float spaceSampling, const BilateralGrid& grid) {
  const auto count = static_cast<size_t>(height);
  SliceRows rows{std::vector<int32_t>(count), std::vector<int32_t>(count), std::vector<float>(count),
                 std::vector<float>(count)};
  for (int32_t y = 0; y < height; ++y) {
    const Corner cy = Locate(float(y) / spaceSampling + 2.0f, grid.sizeY);
    rows.offset0[size_t(y)] = cy.i0 * grid.sizeZ;
    rows.offset1[size_t(y)] = cy.i1 * grid.sizeZ;
    rows.weight0[size_t(y)] = 1.0f - cy.t;
    rows.weight1[size_t(y)] = cy.t;
  }
  return rows;
}

// One image column of the slice: the two grid columns it lies between and
// their weights.
struct SliceColumn {
  const GridCell* column0;
  const GridCell* column1;
  float wx0, wx1;
};

// Pixel y of the column at z indices z0 and z1 (cells z0 and z1 of each
// (gx, gy) in the grid's layout) with their weights: the eight cells
// weighted by the product of their axes' weights, summed in the order i
// (x), j (y), k (z), each term (wx * wy) * wz * value.
inline float TrilinearSum(const SliceColumn& c, const SliceRows& rows, size_t y, int32_t z0, int32_t z1, float wz0,
                          float wz1) {
  const GridCell* c00 = c.column0 + rows.offset0[y];
  const GridCell* c01 = c.column0 + rows.offset1[y];
  const GridCell* c10 = c.column1 + rows.offset0[y];
  const GridCell* c11 = c.column1 + rows.offset1[y];
  const float w00 = c.wx0 * rows.weight0[y], w01 = c.wx0 * rows.weight1[y];
  const float w10 = c.wx1 * rows.weight0[y], w11 = c.wx1 * rows.weight1[y];
  float sum = 0.0f;
  sum += w00 * wz0 * c00[z0].value;
  sum += w00 * wz1 * c00[z1].value;
  sum += w01 * wz0 * c01[z0].value;
  sum += w01 * wz1 * c01[z1].value;
  sum += w10 * wz0 * c10[z0].value;
  sum += w10 * wz1 * c10[z1].value;
  sum += w11 * wz0 * c11[z0].value;
  sum += w11 * wz1 * c11[z1].value;
  return sum;
}

// Pixel y of the column, at its own intensity.
inline float SlicePixel(const SliceColumn& c, const SliceRows& rows, size_t y, float v, float vmin,
                        float rangeSampling, int32_t lastZ) {
  const float fz = float(v - vmin) / rangeSampling + 2.0f;
  const int32_t z0 = std::min(int32_t(fz), lastZ);
  const int32_t z1 = std::min(z0 + 1, lastZ);
  const float tz = fz - float(z0);
  return TrilinearSum(c, rows, y, z0, z1, 1.0f - tz, tz);
}

// SlicePixel when the pixel lies in z index 2 of a single-layer grid (z0 =
// 2, z1 = 3), read from the grid of those two cells alone.
inline float SlicePixelSingleLayer(const SliceColumn& c, const SliceRows& rows, size_t y, float v, float vmin,
                                   float rangeSampling) {
  const float fz = float(v - vmin) / rangeSampling + 2.0f;
  const float tz = fz - float(kSingleLayerZ);
  return TrilinearSum(c, rows, y, 0, 1, 1.0f - tz, tz);
}

#if defined(__SSE2__)
// min(a, b) of int32 lanes (SSE2 has no such instruction).
inline __m128i MinEpi32(__m128i a, __m128i b) {
  const __m128i greater = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
}

// Value component of the cells base[offset[k] + z[k]] of four lanes.
inline __m128 Values(const GridCell* base, const int32_t* offset, __m128i z) {
  alignas(16) int32_t lane[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), z);
  return _mm_setr_ps(base[offset[0] + lane[0]].value, base[offset[1] + lane[1]].value,
                     base[offset[2] + lane[2]].value, base[offset[3] + lane[3]].value);
}

// SlicePixel for the four pixels y ... y + 3, lane by lane the same
// operations in the same order.
inline __m128 SliceFour(const SliceColumn& c, const SliceRows& rows, size_t y, __m128 v, __m128 vmin,
                        __m128 rangeSampling, __m128i lastZ) {
  const __m128 fz = _mm_add_ps(_mm_div_ps(_mm_sub_ps(v, vmin), rangeSampling), _mm_set1_ps(2.0f));
  const __m128i z0 = MinEpi32(_mm_cvttps_epi32(fz), lastZ);
  const __m128i z1 = MinEpi32(_mm_add_epi32(z0, _mm_set1_epi32(1)), lastZ);
  const __m128 tz = _mm_sub_ps(fz, _mm_cvtepi32_ps(z0));
  const __m128 wz0 = _mm_sub_ps(_mm_set1_ps(1.0f), tz), wz1 = tz;
  const __m128 wy0 = _mm_loadu_ps(&rows.weight0[y]), wy1 = _mm_loadu_ps(&rows.weight1[y]);
  const __m128 w00 = _mm_mul_ps(_mm_set1_ps(c.wx0), wy0), w01 = _mm_mul_ps(_mm_set1_ps(c.wx0), wy1);
  const __m128 w10 = _mm_mul_ps(_mm_set1_ps(c.wx1), wy0), w11 = _mm_mul_ps(_mm_set1_ps(c.wx1), wy1);
  const int32_t* o0 = &rows.offset0[y];
  const int32_t* o1 = &rows.offset1[y];
  __m128 sum = _mm_setzero_ps();
  const auto add = [&](__m128 weight, __m128 wz, const GridCell* base, const int32_t* offset, __m128i z) {
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(weight, wz), Values(base, offset, z)));
  };
  add(w00, wz0, c.column0, o0, z0);
  add(w00, wz1, c.column0, o0, z1);
  add(w01, wz0, c.column0, o1, z0);
  add(w01, wz1, c.column0, o1, z1);
  add(w10, wz0, c.column1, o0, z0);
  add(w10, wz1, c.column1, o0, z1);
  add(w11, wz0, c.column1, o1, z0);
  add(w11, wz1, c.column1, o1, z1);
  return sum;
}
#endif

#if defined(__SSE2__)
// Value sums of z indices 2 and 3 at base + offset[k] of four lanes, in a
// grid that holds those two cells alone: side by side, one load of four
// floats a lane.
inline void SingleLayerValues(const GridCell* base, const int32_t* offset, __m128& z2, __m128& z3) {
  const auto quad = [&](int32_t k) { return _mm_loadu_ps(reinterpret_cast<const float*>(base + offset[k])); };
  const __m128 low = _mm_shuffle_ps(quad(0), quad(1), _MM_SHUFFLE(2, 0, 2, 0));   // v2 v3 of lanes 0, 1
  const __m128 high = _mm_shuffle_ps(quad(2), quad(3), _MM_SHUFFLE(2, 0, 2, 0));  // of lanes 2, 3
  z2 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0));
  z3 = _mm_shuffle_ps(low, high, _MM_SHUFFLE(3, 1, 3, 1));
}

// SliceFour when every pixel lies in z index 2 of a single-layer grid
// (z0 = 2 and z1 = 3 for all of them), read from the grid of those two
// cells alone: the same terms in the same order.
inline __m128 SliceFourSingleLayer(const SliceColumn& c, const SliceRows& rows, size_t y, __m128 v,
                                   __m128 vmin, __m128 rangeSampling) {
  const __m128 fz = _mm_add_ps(_mm_div_ps(_mm_sub_ps(v, vmin), rangeSampling), _mm_set1_ps(2.0f));
  const __m128 tz = _mm_sub_ps(fz, _mm_set1_ps(float(kSingleLayerZ)));
  const __m128 wz0 = _mm_sub_ps(_mm_set1_ps(1.0f), tz), wz1 = tz;
  const __m128 wy0 = _mm_loadu_ps(&rows.weight0[y]), wy1 = _mm_loadu_ps(&rows.weight1[y]);
  const __m128 w00 = _mm_mul_ps(_mm_set1_ps(c.wx0), wy0), w01 = _mm_mul_ps(_mm_set1_ps(c.wx0), wy1);
  const __m128 w10 = _mm_mul_ps(_mm_set1_ps(c.wx1), wy0), w11 = _mm_mul_ps(_mm_set1_ps(c.wx1), wy1);
  __m128 sum = _mm_setzero_ps();
  const auto add = [&](__m128 weight, const GridCell* base, const int32_t* offset) {
    __m128 z2, z3;
    SingleLayerValues(base, offset, z2, z3);
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(weight, wz0), z2));
    sum = _mm_add_ps(sum, _mm_mul_ps(_mm_mul_ps(weight, wz1), z3));
  };
  add(w00, c.column0, &rows.offset0[y]);
  add(w01, c.column0, &rows.offset1[y]);
  add(w10, c.column1, &rows.offset0[y]);
  add(w11, c.column1, &rows.offset1[y]);
  return sum;
}
#endif

// Trilinear reading of the normalised value sums at each pixel's position,
// a loop shared among the team: each image column is one iteration and
// writes only its own output column; with SSE2 four pixels at a time.
void Slice(const FloatImage& input, const SliceRows& rows, float vmin, float spaceSampling,
           float rangeSampling, const BilateralGrid& a, bool singleLayer, FloatImage& output) {
  const auto h = size_t(input.height);
  const int32_t lastZ = a.sizeZ - 1;

#pragma omp for schedule(static)
  for (int32_t x = 0; x < input.width; ++x) {
    const Corner cx = Locate(float(x) / spaceSampling + 2.0f, a.sizeX);
    const SliceColumn column{a.cells.data() + size_t(cx.i0) * a.ColumnCells(),
                             a.cells.data() + size_t(cx.i1) * a.ColumnCells(), 1.0f - cx.t, cx.t};
    const float* in = &input.values[size_t(x) * h];
    float* out = &output.values[size_t(x) * h];
    size_t y = 0;
    if (singleLayer) {
#if defined(__SSE2__)
      const __m128 vMin = _mm_set1_ps(vmin), vRange = _mm_set1_ps(rangeSampling);
      for (; y + 4 <= h; y += 4)
        _mm_storeu_ps(out + y, SliceFourSingleLayer(column, rows, y, _mm_loadu_ps(in + y), vMin, vRange));
#endif
      for (; y < h; ++y) out[y] = SlicePixelSingleLayer(column, rows, y, in[y], vmin, rangeSampling);
      continue;
    }
#if defined(__SSE2__)
    const __m128 vMin = _mm_set1_ps(vmin), vRange = _mm_set1_ps(rangeSampling);
    const __m128i vLast = _mm_set1_epi32(lastZ);
    for (; y + 4 <= h; y += 4)
      _mm_storeu_ps(out + y, SliceFour(column, rows, y, _mm_loadu_ps(in + y), vMin, vRange, vLast));
#endif
    for (; y < h; ++y) out[y] = SlicePixel(column, rows, y, in[y], vmin, rangeSampling, lastZ);
  }
}

}  // namespace

void BilateralFilter(const FloatImage& input, float spaceSampling, float rangeSampling,
                     FloatImage& output) {
  const int32_t w = input.width, h = input.height;
  if (w <= 0 || h <= 0) {
    output = FloatImage(std::max(w, 0), std::max(h, 0));
    return;
  }
  float vmin = 0.0f, vmax = 0.0f;
  FindRange(input, vmin, vmax);
  const float range = vmax - vmin;
  const int32_t sizeX = int32_t(float(w - 1) / spaceSampling) + 5;
  const int32_t sizeY = int32_t(float(h - 1) / spaceSampling) + 5;
  const int32_t sizeZ = int32_t(range / rangeSampling) + 5;

  // Every z index is GridIndex(v - vmin), which grows with v: all pixels
  // land in z index 2 when the largest does. Then the grids hold only the
  // cells that are read: one z cell for the splat, two for the result.
  const bool singleLayer = sizeZ == kSingleLayerCells && GridIndex(range, rangeSampling) == kSingleLayerZ;
  BilateralGrid a(sizeX, sizeY, singleLayer ? 1 : sizeZ, KeptBuffer::kGridA);
  BilateralGrid b(sizeX, sizeY, singleLayer ? kSingleLayerResultCells : sizeZ, KeptBuffer::kGridB);
  const SplatTables splatTables = MakeSplatTables(input, sizeX, spaceSampling);
  const SliceRows sliceRows = MakeSliceRows(h, spaceSampling, b);
  // In place: an output that already holds enough room keeps its storage,
  // whose pages are then already mapped. The slice writes every value.
  output.width = w;
  output.height = h;
  output.values.resize(size_t(w) * size_t(h), 0.0f);

  // One team for the three steps, sized by the image (the grid follows
  // it): woken once, the steps apart by barriers. All memory is had before
  // the team starts, so that nothing inside it can throw.
  const TeamRun team(ParallelLoop::kBilateralGrid, int64_t(w) * int64_t(h));
  const size_t scratchFloats = singleLayer ? SingleLayerScratchFloats(a) : kScratchColumns * ColumnFloats(a);
  std::vector<float> scratch =
      TakeKept<std::vector<float>>(KeptBuffer::kBlurColumns, size_t(team.Threads()) * scratchFloats);
#pragma omp parallel num_threads(team.Threads())
  {
    if (singleLayer) {
      SplatSingleLayer(input, splatTables, a);  // ends at the loop's barrier
      BlurAndNormaliseSingleLayer(a, b, scratch.data());  // the result in `b`
    } else {
      Splat(input, splatTables, vmin, rangeSampling, a, b);
      BlurAndNormalise(a, b, scratch.data());
    }
#pragma omp barrier
    Slice(input, sliceRows, vmin, spaceSampling, rangeSampling, b, singleLayer, output);
  }
  GiveBack(KeptBuffer::kBlurColumns, std::move(scratch));
}

}  // namespace morvend
