// The bilateral grid (fast bilateral filter): pixels splatted into a coarse
// grid over x, y and intensity, the grid blurred along each axis, the result
// read back by trilinear interpolation at each pixel's own position.
#ifndef MORVEND_EDGES_BILATERAL_GRID_H
#define MORVEND_EDGES_BILATERAL_GRID_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "entry/working_memory.h"

namespace morvend {

// A float image stored column by column: pixel (x, y) is element x * height + y.
struct FloatImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<float> values;

  FloatImage() = default;
  FloatImage(int32_t w, int32_t h) : width(w), height(h), values(size_t(w) * size_t(h), 0.0f) {}
  float& At(int32_t x, int32_t y) { return values[size_t(x) * size_t(height) + size_t(y)]; }
  float At(int32_t x, int32_t y) const { return values[size_t(x) * size_t(height) + size_t(y)]; }
};

struct GridCell {
  float value;   // sum of the splatted values
  float weight;  // number of splatted pixels
};

// Uninitialised cells: every cell is written by the loop that first
// touches it, spread over the threads instead of one serial clear.
using GridCells = std::vector<GridCell, UninitialisedAllocator<GridCell>>;

// Cell (gx, gy, gz) is element (gx * sizeY + gy) * sizeZ + gz. The cells
// are the working memory kept in `slot` between calls (working_memory.h):
// taken when the grid is made, given back when it goes.
struct BilateralGrid {
  int32_t sizeX = 0;
  int32_t sizeY = 0;
  int32_t sizeZ = 0;
  KeptBuffer slot;
  GridCells cells;

  BilateralGrid(int32_t x, int32_t y, int32_t z, KeptBuffer keptIn)
      : sizeX(x), sizeY(y), sizeZ(z), slot(keptIn),
        cells(TakeKept<GridCells>(keptIn, size_t(x) * size_t(y) * size_t(z))) {}
  ~BilateralGrid() { GiveBack(slot, std::move(cells)); }
  BilateralGrid(const BilateralGrid&) = delete;
  BilateralGrid& operator=(const BilateralGrid&) = delete;
  size_t ColumnCells() const { return size_t(sizeY) * size_t(sizeZ); }  // cells of one gx
};

// Filters `input` into `output` (same size). Sampling: image pixels per
// grid cell along x and y, intensity units per cell along z. Throws
// std::bad_alloc when the grids cannot be had.
void BilateralFilter(const FloatImage& input, float spaceSampling, float rangeSampling,
                     FloatImage& output);

}  // namespace morvend

#endif
