// The blur of the bilateral grid: six passes of the 1-2-1 kernel, two per
// axis in the order x, y, z, then the normalisation of every cell by its
// weight, in one sweep over the grid columns shared among a team.
#ifndef MORVEND_EDGES_GRID_BLUR_H
#define MORVEND_EDGES_GRID_BLUR_H

#include <cstddef>
#include <cstdint>

#include "edges/bilateral_grid.h"

namespace morvend {

// Scratch of one thread's sweep, in grid columns: a ring of three
// first-pass columns, then two for the passes along y and z.
constexpr size_t kScratchColumns = 5;

// Floats in one grid column of `grid`.
size_t ColumnFloats(const BilateralGrid& grid);

// The grid's shape when every pixel was splatted into one z layer.
constexpr int32_t kSingleLayerZ = 2;
constexpr int32_t kSingleLayerCells = 5;

// Blurs the splatted grid `splat` into `result` (whose border cells are
// already 0) and normalises it. Called by every thread of the team inside
// one parallel region; each sweeps its own block of grid columns, so the
// team must wait at a barrier before reading `result`. `scratch`:
// kScratchColumns grid columns for each thread of the team.
void BlurAndNormalise(const BilateralGrid& splat, BilateralGrid& result, float* scratch);

// The same when every pixel lies in z index kSingleLayerZ of a grid of
// kSingleLayerCells z cells, on grids that hold only that layer: `splat`
// has one z cell (the z = 2 cell of each (gx, gy)), `result` two
// (kSingleLayerResultCells: z = 2 and 3, the cells the slice reads), and
// gets the same values there, in a fraction of the time. The result's
// border rows and columns are not written (the slice never reads them).
// `scratch`: SingleLayerScratchFloats for each thread of the team.
constexpr int32_t kSingleLayerResultCells = 2;
constexpr size_t kSingleLayerScratchColumns = 6;
size_t SingleLayerScratchFloats(const BilateralGrid& splat);
void BlurAndNormaliseSingleLayer(const BilateralGrid& splat, BilateralGrid& result, float* scratch);

}  // namespace morvend

#endif
