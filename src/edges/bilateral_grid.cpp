#include "edges/bilateral_grid.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace morvend {
namespace {

// Grid index of an image coordinate: nearest sample, two border cells.
inline int32_t GridIndex(float position, float sampling) {
  return int32_t(position / sampling + 0.5f) + 2;
}

void FindRange(const FloatImage& input, float& vmin, float& vmax) {
  vmin = vmax = input.values[0];
  for (float v : input.values) {
    vmin = std::min(vmin, v);
    vmax = std::max(vmax, v);
  }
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

// Clears both grids and adds every pixel into grid `a`. Each thread owns
// whole grid columns, and within a cell the pixels add up in the order
// column by column, row by row, whatever the thread count.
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
    std::memset(static_cast<void*>(b.cells.data() + size_t(gx) * columnCells), 0,
                columnCells * sizeof(GridCell));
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

inline void BlurCells(const float* source, float* target, size_t count, size_t step) {
  for (size_t i = 0; i < count; ++i)
    target[i] = ((source[i - step] + source[i + step]) + 2.0f * source[i]) * 0.25f;
}

// One pass of the 1-2-1 kernel along x (step = one grid column) or y (step =
// sizeZ) over the interior columns, into `target`. Each gx is one
// iteration and writes only its own column. A column's rows gy = 1 ... sizeY
// - 2 are one run of cells; its z border cells in between come out as
// exactly 0, since along x and y they only ever meet other z border cells.
void BlurAlongXOrY(const BilateralGrid& source, BilateralGrid& target, size_t cellStep) {
  const size_t columnCells = source.ColumnCells();
  const size_t runStart = size_t(source.sizeZ);                       // cell (gx, 1, 0)
  const size_t runCells = size_t(source.sizeY - 2) * size_t(source.sizeZ);
  const float* from = reinterpret_cast<const float*>(source.cells.data());
  float* to = reinterpret_cast<float*>(target.cells.data());

#pragma omp parallel for schedule(static)
  for (int32_t gx = 1; gx < source.sizeX - 1; ++gx) {
    const size_t start = 2 * (size_t(gx) * columnCells + runStart);
    BlurCells(from + start, to + start, 2 * runCells, 2 * cellStep);
  }
}

// One pass of the kernel along z: only the interior cells 1 ... sizeZ - 2 of
// each (gx, gy), so that the z border cells stay 0.
void BlurAlongZ(const BilateralGrid& source, BilateralGrid& target) {
  const size_t columnCells = source.ColumnCells();
  const size_t sizeZ = size_t(source.sizeZ);
  const float* from = reinterpret_cast<const float*>(source.cells.data());
  float* to = reinterpret_cast<float*>(target.cells.data());

#pragma omp parallel for schedule(static)
  for (int32_t gx = 1; gx < source.sizeX - 1; ++gx) {
    for (int32_t gy = 1; gy < source.sizeY - 1; ++gy) {
      const size_t start = 2 * (size_t(gx) * columnCells + size_t(gy) * sizeZ + 1);
      BlurCells(from + start, to + start, 2 * (sizeZ - 2), 2);
    }
  }
}

// Six passes, two per axis in the order x, y, z; before each pass the grids
// exchange contents, so the pass reads the latest data from `b` and writes
// `a`. Cells outside the interior are never written and stay 0.
void Blur(BilateralGrid& a, BilateralGrid& b) {
  const size_t xStep = a.ColumnCells(), yStep = size_t(a.sizeZ);
  for (size_t step : {xStep, xStep, yStep, yStep}) {
    std::swap(a.cells, b.cells);
    BlurAlongXOrY(b, a, step);
  }
  for (int pass = 0; pass < 2; ++pass) {
    std::swap(a.cells, b.cells);
    BlurAlongZ(b, a);
  }
}

// Value and weight divided by the weight (by 1 where nothing arrived).
void Normalise(BilateralGrid& a) {
  for (GridCell& cell : a.cells) {
    const float d = cell.weight == 0.0f ? 1.0f : cell.weight;
    cell.value /= d;
    cell.weight /= d;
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

// Trilinear reading of the normalised value sums at each pixel's position.
// Each image column is one iteration and writes only its own output column.
void Slice(const FloatImage& input, float vmin, float spaceSampling, float rangeSampling,
           const BilateralGrid& a, FloatImage& output) {
  const int32_t h = input.height;
#pragma omp parallel for schedule(static)
  for (int32_t x = 0; x < input.width; ++x) {
    const Corner cx = Locate(float(x) / spaceSampling + 2.0f, a.sizeX);
    for (int32_t y = 0; y < h; ++y) {
      const float v = input.At(x, y);
      const Corner cy = Locate(float(y) / spaceSampling + 2.0f, a.sizeY);
      const Corner cz = Locate(float(v - vmin) / rangeSampling + 2.0f, a.sizeZ);
      const int32_t ix[2] = {cx.i0, cx.i1}, iy[2] = {cy.i0, cy.i1}, iz[2] = {cz.i0, cz.i1};
      const float wx[2] = {1.0f - cx.t, cx.t}, wy[2] = {1.0f - cy.t, cy.t},
                  wz[2] = {1.0f - cz.t, cz.t};
      float sum = 0.0f;
      for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
          for (int k = 0; k < 2; ++k)
            sum += wx[i] * wy[j] * wz[k] * a.cells[a.Index(ix[i], iy[j], iz[k])].value;
      output.At(x, y) = sum;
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
  Blur(a, b);
  output = FloatImage(w, h);
  Normalise(a);
  Slice(input, vmin, spaceSampling, rangeSampling, a, output);
}

}  // namespace morvend
