#include "edges/bilateral_grid.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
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

// Clears grid `a` and adds every pixel into it; clears the cells of grid `b`
// that the blur never writes (the first pass writes all others). Each
// thread owns whole grid columns, and within a cell the pixels add up in
// the order column by column, row by row, whatever the thread count.
void Splat(const FloatImage& input, float vmin, float spaceSampling, float rangeSampling,
           BilateralGrid& a, BilateralGrid& b) {
  const int32_t h = input.height;
  std::vector<int32_t> gridRow(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) gridRow[size_t(y)] = GridIndex(float(y), spaceSampling);
  const std::vector<int32_t> first = FirstColumns(input.width, a.sizeX, spaceSampling);
  const size_t columnCells = a.ColumnCells();
  const int32_t sizeZ = a.sizeZ;

#pragma omp parallel for schedule(static)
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
        GridCell& cell = cellsA[size_t(gridRow[size_t(y)]) * size_t(sizeZ) + size_t(gz)];
        cell.value += v;
        cell.weight += 1.0f;
      }
    }
  }
}

inline void BlurCells(const float* __restrict source, float* __restrict target, size_t count,
                      size_t step) {
  // The neighbours as pointers of their own: source[i - step] would wrap the
  // unsigned index for i < step, and that pointer arithmetic is undefined.
  const float* before = source - step;
  const float* after = source + step;
  for (size_t i = 0; i < count; ++i)
    target[i] = ((before[i] + after[i]) + 2.0f * source[i]) * 0.25f;
}

// Grid columns as runs of floats (value, weight interleaved).
inline const float* Floats(const BilateralGrid& grid) {
  return reinterpret_cast<const float*>(grid.cells.data());
}
inline float* Floats(BilateralGrid& grid) { return reinterpret_cast<float*>(grid.cells.data()); }

// The 1-2-1 kernel over the rows gy = 1 ... sizeY - 2 of grid column gx,
// along x (step: one grid column) or y (step: sizeZ). Those rows are one
// run of cells; the z border cells inside it come out as exactly 0, since
// along x and y they only ever meet other z border cells, which stay 0.
void BlurColumnAlongXOrY(const BilateralGrid& source, BilateralGrid& target, int32_t gx,
                         size_t cellStep) {
  const size_t start = 2 * (size_t(gx) * source.ColumnCells() + size_t(source.sizeZ));
  const size_t floats = 2 * size_t(source.sizeY - 2) * size_t(source.sizeZ);
  BlurCells(Floats(source) + start, Floats(target) + start, floats, 2 * cellStep);
}

// The kernel along z over the interior cells 1 ... sizeZ - 2 of each
// (gx, gy) of grid column gx, so that the z border cells stay 0. The rows
// gy = 1 ... sizeY - 2 are one run of cells: the kernel goes over the whole
// run in one loop that vectorises (a border cell's neighbours lie in the
// run or in the border rows, all inside the column), and the border cells
// it wrote are set back to 0. Interior cells get the same sums as cell by
// cell.
void BlurColumnAlongZ(const BilateralGrid& source, BilateralGrid& target, int32_t gx) {
  const size_t sizeZ = size_t(source.sizeZ);
  const size_t first = size_t(gx) * source.ColumnCells() + sizeZ;  // cell (gx, 1, 0)
  const size_t cells = size_t(source.sizeY - 2) * sizeZ;
  BlurCells(Floats(source) + 2 * first, Floats(target) + 2 * first, 2 * cells, 2);
  GridCell* run = target.cells.data() + first;
  for (size_t gy = 0; gy < cells; gy += sizeZ) {
    run[gy] = GridCell{0.0f, 0.0f};
    run[gy + sizeZ - 1] = GridCell{0.0f, 0.0f};
  }
}

// Value and weight of the interior cells of grid column gx divided by the
// weight (by 1 where nothing arrived). Cells outside the interior hold
// (0, 0), which dividing by 1 leaves as they are, so the loop runs over the
// rows gy = 1 ... sizeY - 2 as one run, z border cells included.
void NormaliseColumn(BilateralGrid& grid, int32_t gx) {
  const size_t sizeZ = size_t(grid.sizeZ);
  GridCell* run = grid.cells.data() + size_t(gx) * grid.ColumnCells() + sizeZ;
  const size_t cells = size_t(grid.sizeY - 2) * sizeZ;
  size_t i = 0;
#if defined(__SSE2__)
  // Two cells at a time: each weight is spread over its own cell's two lanes.
  float* floats = reinterpret_cast<float*>(run);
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

// Six passes of the 1-2-1 kernel, two per axis in the order x, y, z, then
// the normalisation. Before each pass the grids exchange contents, so the
// pass reads the latest data from `b` and writes `a`; after the sixth, `a`
// holds the result. Each pass is a loop over the interior grid columns gx
// in which iteration gx writes only column gx. The two passes along x read
// the neighbouring columns, so each waits for the one before; the passes
// along y and z and the normalisation read only column gx itself, so one
// loop runs them back to back per column, while it is in cache.
void BlurAndNormalise(BilateralGrid& a, BilateralGrid& b) {
  const size_t xStep = a.ColumnCells(), yStep = size_t(a.sizeZ);
  for (int pass = 0; pass < 2; ++pass) {
    std::swap(a.cells, b.cells);
#pragma omp parallel for schedule(static)
    for (int32_t gx = 1; gx < a.sizeX - 1; ++gx) BlurColumnAlongXOrY(b, a, gx, xStep);
  }
  // The exchanges of the four remaining passes, done up front: pass 3
  // reads `a` and writes `b`, pass 4 reads `b` and writes `a`, and so on.
#pragma omp parallel for schedule(static)
  for (int32_t gx = 1; gx < a.sizeX - 1; ++gx) {
    BlurColumnAlongXOrY(a, b, gx, yStep);
    BlurColumnAlongXOrY(b, a, gx, yStep);
    BlurColumnAlongZ(a, b, gx);
    BlurColumnAlongZ(b, a, gx);
    NormaliseColumn(a, gx);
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

// A grid row of the slice: where the two rows iy0, iy1 of a grid column
// start (in cells) and their weights.
struct SliceRow {
  size_t offset0, offset1;
  float weight0, weight1;
};

// Trilinear reading of the normalised value sums at each pixel's position.
// Each image column is one iteration and writes only its own output column.
// The products and the sum run in the order i (x), j (y), k (z), each term
// (wx * wy) * wz * value, whatever is worked out ahead per row or column.
void Slice(const FloatImage& input, float vmin, float spaceSampling, float rangeSampling,
           const BilateralGrid& a, FloatImage& output) {
  const int32_t h = input.height;
  const size_t sizeZ = size_t(a.sizeZ);
  std::vector<SliceRow> rows(static_cast<size_t>(h));
  for (int32_t y = 0; y < h; ++y) {
    const Corner cy = Locate(float(y) / spaceSampling + 2.0f, a.sizeY);
    rows[size_t(y)] = {size_t(cy.i0) * sizeZ, size_t(cy.i1) * sizeZ, 1.0f - cy.t, cy.t};
  }
  const int32_t lastZ = a.sizeZ - 1;

#pragma omp parallel for schedule(static)
  for (int32_t x = 0; x < input.width; ++x) {
    const Corner cx = Locate(float(x) / spaceSampling + 2.0f, a.sizeX);
    const GridCell* column0 = a.cells.data() + size_t(cx.i0) * a.ColumnCells();
    const GridCell* column1 = a.cells.data() + size_t(cx.i1) * a.ColumnCells();
    const float wx0 = 1.0f - cx.t, wx1 = cx.t;
    const float* in = &input.values[size_t(x) * size_t(h)];
    float* out = &output.values[size_t(x) * size_t(h)];
    for (int32_t y = 0; y < h; ++y) {
      const SliceRow& row = rows[size_t(y)];
      const float fz = float(in[y] - vmin) / rangeSampling + 2.0f;
      const int32_t z0 = std::min(int32_t(fz), lastZ);
      const int32_t z1 = std::min(z0 + 1, lastZ);
      const float tz = fz - float(z0);
      const float wz0 = 1.0f - tz, wz1 = tz;
      const GridCell* c00 = column0 + row.offset0;
      const GridCell* c01 = column0 + row.offset1;
      const GridCell* c10 = column1 + row.offset0;
      const GridCell* c11 = column1 + row.offset1;
      const float w00 = wx0 * row.weight0, w01 = wx0 * row.weight1;
      const float w10 = wx1 * row.weight0, w11 = wx1 * row.weight1;
      float sum = 0.0f;
      sum += w00 * wz0 * c00[z0].value;
      sum += w00 * wz1 * c00[z1].value;
      sum += w01 * wz0 * c01[z0].value;
      sum += w01 * wz1 * c01[z1].value;
      sum += w10 * wz0 * c10[z0].value;
      sum += w10 * wz1 * c10[z1].value;
      sum += w11 * wz0 * c11[z0].value;
      sum += w11 * wz1 * c11[z1].value;
      out[y] = sum;
    }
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

  BilateralGrid a(sizeX, sizeY, sizeZ), b(sizeX, sizeY, sizeZ);
  Splat(input, vmin, spaceSampling, rangeSampling, a, b);
  BlurAndNormalise(a, b);
  // In place: an output that already holds enough room keeps its storage,
  // whose pages are then already mapped.
  output.width = w;
  output.height = h;
  output.values.assign(size_t(w) * size_t(h), 0.0f);
  Slice(input, vmin, spaceSampling, rangeSampling, a, output);
}

}  // namespace morvend
