// Thin ridges of a strength plane: non-maximum suppression across the edge.
#ifndef BOUNDARY_RIDGES_H
#define BOUNDARY_RIDGES_H

#include "gradient.h"

namespace boundary {

// 1 where `strength` is positive and a maximum along the fine gradient's
// direction (rounded to the nearest of the four lattice directions; a tie
// with the pixel ahead keeps the pixel behind). 0 elsewhere and on the
// outermost rows and columns.
BytePlane Ridges(const FloatPlane& strength, const Gradient& fine);

}  // namespace boundary

#endif
