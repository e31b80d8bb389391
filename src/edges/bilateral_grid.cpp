#include "edges/bilateral_grid.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <omp.h>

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

inline void BlurCells(const float* __restrict source, float* __restrict target, size_t count,
                      size_t step) {
  for (size_t i = 0; i < count; ++i)
    target[i] = ((source[i - step] + source[i + step]) + 2.0f * source[i]) * 0.25f;
}

// The kernel across three columns: ((left + right) + 2 centre) / 4, the
// same sums as BlurCells with the neighbours one column away.
inline void BlurAcross(const float* __restrict left, const float* __restrict centre,
                       const float* __restrict right, float* __restrict target, size_t count) {
  for (size_t i = 0; i < count; ++i) target[i] = ((left[i] + right[i]) + 2.0f * centre[i]) * 0.25f;
}

// One grid column as floats (value, weight interleaved, rows gy = 0 ...
// sizeY - 1 of sizeZ cells each), and the run of its interior rows gy = 1
// ... sizeY - 2, which every pass covers whole: the z border cells inside
// the run come out as exactly 0 along x and y, since there they only ever
// meet other z border cells, which stay 0.
struct ColumnShape {
  size_t floats;    // the whole column
  size_t runStart;  // first float of row 1
  size_t runFloats;
  size_t sizeZ;
  size_t rowFloats;  // one row: the step along y
};

ColumnShape ShapeOf(const BilateralGrid& grid) {
  const size_t sizeZ = size_t(grid.sizeZ);
  return {2 * grid.ColumnCells(), 2 * sizeZ, 2 * size_t(grid.sizeY - 2) * sizeZ, sizeZ, 2 * sizeZ};
}

inline const float* Column(const BilateralGrid& grid, int32_t gx) {
  return reinterpret_cast<const float*>(grid.cells.data()) + 2 * size_t(gx) * grid.ColumnCells();
}
inline float* Column(BilateralGrid& grid, int32_t gx) {
  return reinterpret_cast<float*>(grid.cells.data()) + 2 * size_t(gx) * grid.ColumnCells();
}

// The kernel along z over the interior cells 1 ... sizeZ - 2 of each
// (gx, gy) of a column, so that the z border cells stay 0. The kernel goes
// over the whole run in one loop that vectorises (a border cell's
// neighbours lie in the run or in the border rows, all inside the column),
// and the border cells it wrote are set back to 0. Interior cells get the
// same sums as cell by cell.
void BlurAlongZ(const ColumnShape& shape, const float* source, float* target) {
  BlurCells(source + shape.runStart, target + shape.runStart, shape.runFloats, 2);
  GridCell* run = reinterpret_cast<GridCell*>(target + shape.runStart);
  const size_t cells = shape.runFloats / 2;
  for (size_t gy = 0; gy < cells; gy += shape.sizeZ) {
    run[gy] = GridCell{0.0f, 0.0f};
    run[gy + shape.sizeZ - 1] = GridCell{0.0f, 0.0f};
  }
}

// Value and weight of the interior cells of a column divided by the weight
// (by 1 where nothing arrived). Cells outside the interior hold (0, 0),
// which dividing by 1 leaves as they are, so the loop runs over the whole
// run, z border cells included.
void NormaliseColumn(const ColumnShape& shape, float* column) {
  GridCell* run = reinterpret_cast<GridCell*>(column + shape.runStart);
  const size_t cells = shape.runFloats / 2;
  size_t i = 0;
#if defined(__SSE2__)
  // Two cells at a time: each weight is spread over its own cell's two lanes.
  float* floats = column + shape.runStart;
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
  for (; i + 2 <= cells; i += 2) {
    const __m128 pair = _mm_loadu_ps(floats + 2 * i);
    const __m128 weights = _mm_shuffle_ps(pair, pair, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 empty = _mm_cmpeq_ps(weights, zero);
    const __m128 d = _mm_or_ps(_mm_and_ps(empty, one), _mm_andnot_ps(empty, weights));
    _mm_storeu_ps(floats + 2 * i, _mm_div_ps(pair, d));
  }
#endif
  for (; i < cells; ++i) {
    GridCell& cell = run[i];
    const float d = cell.weight == 0.0f ? 1.0f : cell.weight;
    cell.value /= d;
    cell.weight /= d;
  }
}

// The first pass along x of column gx into `target`: zero for the border
// columns, which the blur never writes.
void FirstPassAlongX(const BilateralGrid& splat, const ColumnShape& shape, int32_t gx, float* target) {
  if (gx <= 0 || gx >= splat.sizeX - 1) {
    std::fill_n(target + shape.runStart, shape.runFloats, 0.0f);
    return;
  }
  BlurAcross(Column(splat, gx - 1) + shape.runStart, Column(splat, gx) + shape.runStart,
             Column(splat, gx + 1) + shape.runStart, target + shape.runStart, shape.runFloats);
}

// Scratch columns of one thread's sweep: a ring of three first-pass
// columns, then two for the passes along y and z.
constexpr size_t kScratchColumns = 5;

// Six passes of the 1-2-1 kernel, two per axis in the order x, y, z, then
// the normalisation, from the splatted grid `splat` into `result` (whose
// border cells the splat cleared). Each pass reads only the previous
// pass's output, so one sweep over the grid columns runs all of them back
// to back per column while it is in cache: the first pass along x for
// column gx + 1 into the ring, the second along x for column gx from the
// ring, then along y and z and the normalisation. Each thread of the team
// sweeps one contiguous block of columns (its share of a static schedule)
// and works out the first pass of the two columns beside its block itself;
// every cell gets the same sums as pass after pass over the whole grid.
// `scratch`: kScratchColumns columns for each thread.
void BlurAndNormalise(const BilateralGrid& splat, BilateralGrid& result, float* scratch) {
  const ColumnShape shape = ShapeOf(splat);
  const int32_t interior = splat.sizeX - 2;
  const int32_t team = omp_get_num_threads(), member = omp_get_thread_num();
  const int32_t first = 1 + int32_t(int64_t(interior) * member / team);
  const int32_t last = 1 + int32_t(int64_t(interior) * (member + 1) / team);
  float* own = scratch + size_t(member) * kScratchColumns * shape.floats;
  // Their border rows stay 0, as the passes along y read them.
  std::fill_n(own, kScratchColumns * shape.floats, 0.0f);
  float* ring[3] = {own, own + shape.floats, own + 2 * shape.floats};
  float* along = own + 3 * shape.floats;
  float* spare = own + 4 * shape.floats;
  const auto slot = [&](int32_t gx) { return ring[size_t(gx) % 3]; };
  if (first < last) {
    FirstPassAlongX(splat, shape, first - 1, slot(first - 1));
    FirstPassAlongX(splat, shape, first, slot(first));
  }
  for (int32_t gx = first; gx < last; ++gx) {
    FirstPassAlongX(splat, shape, gx + 1, slot(gx + 1));
    BlurAcross(slot(gx - 1) + shape.runStart, slot(gx) + shape.runStart, slot(gx + 1) + shape.runStart,
               along + shape.runStart, shape.runFloats);
    float* out = Column(result, gx);
    BlurCells(along + shape.runStart, spare + shape.runStart, shape.runFloats, shape.rowFloats);
    BlurCells(spare + shape.runStart, out + shape.runStart, shape.runFloats, shape.rowFloats);
    BlurAlongZ(shape, out, spare);
    BlurAlongZ(shape, spare, out);
    NormaliseColumn(shape, out);
  }
}

// The blur when every pixel was splatted into z index 2 of a grid of five
// z cells (intensities spanning less than half a range cell: always so for
// the smoother's 0 ... 1 against 200). Then along x and y only the cells
// of z index 2 hold anything, the others staying exactly 0, so those passes
// need only them; the passes along z and the normalisation then fill the
// five cells of each (gx, gy) from its z = 2 cell alone. Every sum is the
// one the full passes make, zeros included, so the cells come out the same.
struct Pair {
  float value, weight;
};

inline Pair Kernel(Pair before, Pair centre, Pair after) {
  return {((before.value + after.value) + 2.0f * centre.value) * 0.25f,
          ((before.weight + after.weight) + 2.0f * centre.weight) * 0.25f};
}

inline Pair Normalised(Pair p) {
  const float d = p.weight == 0.0f ? 1.0f : p.weight;
  return {p.value / d, p.weight / d};
}

constexpr int32_t kSingleLayerZ = 2;
constexpr int32_t kSingleLayerCells = 5;

// The z = 2 cells of the interior rows of splat column gx along x, into
// `target` (indexed by gy); zero for the border columns.
void SingleLayerFirstPass(const BilateralGrid& splat, int32_t gx, Pair* target) {
  const int32_t rows = splat.sizeY;
  if (gx <= 0 || gx >= splat.sizeX - 1) {
    std::fill_n(target, size_t(rows), Pair{0.0f, 0.0f});
    return;
  }
  const GridCell* left = splat.cells.data() + size_t(gx - 1) * splat.ColumnCells() + kSingleLayerZ;
  const GridCell* centre = left + splat.ColumnCells();
  const GridCell* right = centre + splat.ColumnCells();
  target[0] = target[rows - 1] = Pair{0.0f, 0.0f};
  for (int32_t gy = 1; gy < rows - 1; ++gy) {
    const size_t at = size_t(gy) * kSingleLayerCells;
    target[gy] = Kernel({left[at].value, left[at].weight}, {centre[at].value, centre[at].weight},
                        {right[at].value, right[at].weight});
  }
}

// The kernel along y over the interior rows; the border rows stay 0.
void SingleLayerAlongY(const Pair* source, Pair* target, int32_t rows) {
  target[0] = target[rows - 1] = Pair{0.0f, 0.0f};
  for (int32_t gy = 1; gy < rows - 1; ++gy) target[gy] = Kernel(source[gy - 1], source[gy], source[gy + 1]);
}

// The two passes along z and the normalisation of one (gx, gy) from its
// z = 2 cell, into the five cells at `out`.
inline void SingleLayerAlongZ(Pair c, GridCell* out) {
  const Pair zero{0.0f, 0.0f};
  const Pair t1 = Kernel(zero, zero, c), t2 = Kernel(zero, c, zero), t3 = Kernel(c, zero, zero);
  const Pair u1 = Kernel(zero, t1, t2), u2 = Kernel(t1, t2, t3), u3 = Kernel(t2, t3, zero);
  const Pair n0 = Normalised(zero), n1 = Normalised(u1), n2 = Normalised(u2), n3 = Normalised(u3);
  out[0] = {n0.value, n0.weight};
  out[1] = {n1.value, n1.weight};
  out[2] = {n2.value, n2.weight};
  out[3] = {n3.value, n3.weight};
  out[4] = {n0.value, n0.weight};
}

// BlurAndNormalise for a single layer: the same sweep, with columns of
// sizeY pairs. `scratch`: kScratchColumns grid columns for each thread.
void BlurAndNormaliseSingleLayer(const BilateralGrid& splat, BilateralGrid& result, float* scratch) {
  const int32_t rows = splat.sizeY, interior = splat.sizeX - 2;
  const int32_t team = omp_get_num_threads(), member = omp_get_thread_num();
  const int32_t first = 1 + int32_t(int64_t(interior) * member / team);
  const int32_t last = 1 + int32_t(int64_t(interior) * (member + 1) / team);
  Pair* own = reinterpret_cast<Pair*>(scratch + size_t(member) * kScratchColumns * ShapeOf(splat).floats);
  Pair* ring[3] = {own, own + rows, own + 2 * rows};
  Pair* along = own + 3 * rows;
  Pair* spare = own + 4 * rows;
  Pair* done = own + 5 * rows;
  const auto slot = [&](int32_t gx) { return ring[size_t(gx) % 3]; };
  if (first < last) {
    SingleLayerFirstPass(splat, first - 1, slot(first - 1));
    SingleLayerFirstPass(splat, first, slot(first));
  }
  for (int32_t gx = first; gx < last; ++gx) {
    SingleLayerFirstPass(splat, gx + 1, slot(gx + 1));
    const Pair* l = slot(gx - 1);
    const Pair* c = slot(gx);
    const Pair* r = slot(gx + 1);
    along[0] = along[rows - 1] = Pair{0.0f, 0.0f};
    for (int32_t gy = 1; gy < rows - 1; ++gy) along[gy] = Kernel(l[gy], c[gy], r[gy]);
    SingleLayerAlongY(along, spare, rows);
    SingleLayerAlongY(spare, done, rows);
    GridCell* out = result.cells.data() + size_t(gx) * result.ColumnCells();
    for (int32_t gy = 1; gy < rows - 1; ++gy) SingleLayerAlongZ(done[gy], out + size_t(gy) * kSingleLayerCells);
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

// Pixel y of the column: the eight cells weighted by the product of their
// axes' weights, summed in the order i (x), j (y), k (z), each term
// (wx * wy) * wz * value.
inline float SlicePixel(const SliceColumn& c, const SliceRows& rows, size_t y, float v, float vmin,
                        float rangeSampling, int32_t lastZ) {
  const float fz = float(v - vmin) / rangeSampling + 2.0f;
  const int32_t z0 = std::min(int32_t(fz), lastZ);
  const int32_t z1 = std::min(z0 + 1, lastZ);
  const float tz = fz - float(z0);
  const float wz0 = 1.0f - tz, wz1 = tz;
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

// Trilinear reading of the normalised value sums at each pixel's position,
// a loop shared among the team: each image column is one iteration and
// writes only its own output column; with SSE2 four pixels at a time.
void Slice(const FloatImage& input, const SliceRows& rows, float vmin, float spaceSampling,
           float rangeSampling, const BilateralGrid& a, FloatImage& output) {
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

  BilateralGrid a(sizeX, sizeY, sizeZ, KeptBuffer::kGridA), b(sizeX, sizeY, sizeZ, KeptBuffer::kGridB);
  const SplatTables splatTables = MakeSplatTables(input, sizeX, spaceSampling);
  // Every z index is GridIndex(v - vmin), which grows with v: all pixels
  // land in z index 2 when the largest does.
  const bool singleLayer = sizeZ == kSingleLayerCells && GridIndex(range, rangeSampling) == kSingleLayerZ;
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
  std::vector<float> scratch = TakeKept<std::vector<float>>(
      KeptBuffer::kBlurColumns, size_t(team.Threads()) * kScratchColumns * ShapeOf(a).floats);
#pragma omp parallel num_threads(team.Threads())
  {
    Splat(input, splatTables, vmin, rangeSampling, a, b);  // ends at the loop's barrier
    if (singleLayer) {
      BlurAndNormaliseSingleLayer(a, b, scratch.data());  // the result in `b`
    } else {
      BlurAndNormalise(a, b, scratch.data());
    }
#pragma omp barrier
    Slice(input, sliceRows, vmin, spaceSampling, rangeSampling, b, output);
  }
  GiveBack(KeptBuffer::kBlurColumns, std::move(scratch));
}

}  // namespace morvend
