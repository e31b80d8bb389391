// The vector kernel of Ridges (ridges.h), equal to the scalar pass bit for
// bit: four pixels a step, each lane choosing its neighbours ahead and behind
// with the scalar pass's comparisons, without branches.
#ifndef BOUNDARY_RIDGES_KERNELS_H
#define BOUNDARY_RIDGES_KERNELS_H

#include "gradient.h"

#ifdef __SSE2__
namespace boundary {

BytePlane RidgesSse2(const FloatPlane& strength, const Gradient& fine);

}  // namespace boundary
#endif

#endif
