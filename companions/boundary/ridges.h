// Thin ridges of a strength plane: non-maximum suppression across the edge.
#ifndef BOUNDARY_RIDGES_H
#define BOUNDARY_RIDGES_H

#include "gradient.h"

namespace boundary {

// 1 where `strength` is positive and a maximum along the fine gradient's
// direction (rounded to the nearest of the four lattice directions; a tie
// with the pixel ahead keeps the pixel behind). 0 elsewhere and on the
// outermost rows and columns. RidgesScalar is the definition, pixel by pixel
// (RidgeAt); Ridges runs its vector kernel (ridges_kernels.h), equal to it
// bit for bit.
BytePlane Ridges(const FloatPlane& strength, const Gradient& fine);
BytePlane RidgesScalar(const FloatPlane& strength, const Gradient& fine);

// tan(22.5 degrees) and tan(67.5 degrees): the gradient's slopes between
// the lattice directions.
constexpr float kRidgeFlat = 0.41421356f, kRidgeSteep = 2.41421356f;

// The ridge at (x, y), 0 < x < width - 1, 0 < y < height - 1: 1 or 0.
uint8_t RidgeAt(const FloatPlane& strength, const Gradient& fine, int32_t x, int32_t y);

}  // namespace boundary

#endif
