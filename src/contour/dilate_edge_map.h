// Thickening of the edge map between attempts of contour following: every
// interior pixel looks up its 3 x 3 neighbourhood in a 512-entry table.
#ifndef MORVEND_CONTOUR_DILATE_EDGE_MAP_H
#define MORVEND_CONTOUR_DILATE_EDGE_MAP_H

#include <array>
#include <cstdint>

#include "entry/byte_image.h"

namespace morvend {

using NeighbourhoodTable = std::array<uint8_t, 512>;

// Entry 0 is 0, every other entry 1: a pixel is set when any pixel of its
// neighbourhood is, a dilation by a 3 x 3 square.
const NeighbourhoodTable& DilationTable();

// The sum over the 3 x 3 neighbourhood of (pixel AND 1) times its weight;
// weights go column by column from the left, top to bottom in a column:
// 1 2 4 for column x - 1, 8 16 32 for column x, 64 128 256 for column x + 1.
// (x, y) must be an interior pixel.
uint16_t NeighbourhoodCode(const ByteImage& image, int32_t y, int32_t x);

// Every interior pixel of `destination` becomes the byte negation of
// table[code] of the same pixel of `source`; the outermost rows and columns
// become 0. Both images have the same size; they must not overlap.
void DilateEdgeMap(const ByteImage& source, const NeighbourhoodTable& table,
                   ByteImage& destination);

}  // namespace morvend

#endif
