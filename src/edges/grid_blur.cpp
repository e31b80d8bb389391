#include "edges/grid_blur.h"

#include <omp.h>

#include <algorithm>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace morvend {
namespace {

inline void BlurCells(const float* __restrict source, float* __restrict target, size_t count,
                      size_t step) {
  // The neighbours as pointers of their own: source[i - step] would wrap the
  // unsigned index for i < step, and that pointer arithmetic is undefined.
  const float* before = source - step;
  const float* after = source + step;
  for (size_t i = 0; i < count; ++i)
    target[i] = ((before[i] + after[i]) + 2.0f * source[i]) * 0.25f;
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

// The blur when every pixel was splatted into z index 2 of a grid of five
// z cells (intensities spanning less than half a range cell: always so for
// the smoother's 0 ... 1 against 200). Then along x and y only the cells
// of z index 2 hold anything, the others staying exactly 0, so those passes
// need only them; the passes along z and the normalisation then fill the
// five cells of each (gx, gy) from its z = 2 cell alone. Every sum is the
// one the full passes make, zeros included, so the cells come out the same.
// The grids hold only what is read: the splat one cell per (gx, gy), its z
// = 2 cell, and the result the two cells z = 2 and 3 that the slice reads.
struct Pair {
  float value, weight;
};

inline Pair Kernel(Pair before, Pair centre, Pair after) {
  return {((before.value + after.value) + 2.0f * centre.value) * 0.25f,
          ((before.weight + after.weight) + 2.0f * centre.weight) * 0.25f};
}

// The cells of the interior rows of splat column gx along x, into `target`
// (indexed by gy); zero for the border columns.
void SingleLayerFirstPass(const BilateralGrid& splat, int32_t gx, Pair* target) {
  const int32_t rows = splat.sizeY;
  if (gx <= 0 || gx >= splat.sizeX - 1) {
    std::fill_n(target, size_t(rows), Pair{0.0f, 0.0f});
    return;
  }
  const GridCell* left = splat.cells.data() + size_t(gx - 1) * splat.ColumnCells();
  const GridCell* centre = left + splat.ColumnCells();
  const GridCell* right = centre + splat.ColumnCells();
  target[0] = target[rows - 1] = Pair{0.0f, 0.0f};
  for (int32_t gy = 1; gy < rows - 1; ++gy) {
    const size_t at = size_t(gy);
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
// z = 2 cell: the cells z = 2 and 3 of the five, into the two at `out`.
// With zeros beside the cell the kernel's sums shrink exactly: (0 + c) +
// 2 * 0 and 0 + c are c for every c but -0, which no sum of the grid is
// (its cells start at +0 and add up finite values); and a weight divided
// by itself is 1, 0 divided by 1 is 0.
inline void SingleLayerAlongZ(Pair c, GridCell* out) {
  const Pair t1{c.value * 0.25f, c.weight * 0.25f};                  // Kernel(0, 0, c), and Kernel(c, 0, 0)
  const Pair t2{(2.0f * c.value) * 0.25f, (2.0f * c.weight) * 0.25f};  // Kernel(0, c, 0)
  const Pair u2 = Kernel(t1, t2, t1);
  const Pair u3{(t2.value + 2.0f * t1.value) * 0.25f, (t2.weight + 2.0f * t1.weight) * 0.25f};  // Kernel(t2, t1, 0)
  const auto normalised = [](Pair p) -> GridCell {
    if (p.weight == 0.0f) return {p.value, 0.0f};  // divided by 1
    return {p.value / p.weight, 1.0f};
  };
  out[0] = normalised(u2);
  out[1] = normalised(u3);
}

// The interior grid columns (1 ... interior) of this thread of the team,
// its contiguous share, as a static schedule splits them.
struct ColumnBlock {
  int32_t first, last;  // half-open
};

ColumnBlock OwnColumns(int32_t interior) {
  const int64_t team = omp_get_num_threads(), member = omp_get_thread_num();
  return {1 + int32_t(interior * member / team), 1 + int32_t(interior * (member + 1) / team)};
}

}  // namespace

size_t ColumnFloats(const BilateralGrid& grid) { return 2 * grid.ColumnCells(); }

size_t SingleLayerScratchFloats(const BilateralGrid& splat) {
  return kSingleLayerScratchColumns * 2 * size_t(splat.sizeY);
}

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
void BlurAndNormalise(const BilateralGrid& splat, BilateralGrid& result, float* scratch) {
  const ColumnShape shape = ShapeOf(splat);
  const int32_t interior = splat.sizeX - 2;
  const int32_t member = omp_get_thread_num();
  const auto [first, last] = OwnColumns(interior);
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

// The sweep of BlurAndNormalise for a single layer, with columns of sizeY
// pairs.
void BlurAndNormaliseSingleLayer(const BilateralGrid& splat, BilateralGrid& result, float* scratch) {
  const int32_t rows = splat.sizeY, interior = splat.sizeX - 2;
  const int32_t member = omp_get_thread_num();
  const auto [first, last] = OwnColumns(interior);
  Pair* own = reinterpret_cast<Pair*>(scratch + size_t(member) * SingleLayerScratchFloats(splat));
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
    for (int32_t gy = 1; gy < rows - 1; ++gy) SingleLayerAlongZ(done[gy], out + size_t(gy) * kSingleLayerResultCells);
  }
}

}  // namespace morvend
