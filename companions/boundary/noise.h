// The noise of the planes, from a residual that cancels smooth shading.
#ifndef BOUNDARY_NOISE_H
#define BOUNDARY_NOISE_H

#include <cstdint>

namespace boundary {

// The standard deviation of the noise in grey levels: per plane the median
// of |4 I - 2 (side neighbours) + (corner neighbours)| (zero on any linear
// ramp, norm 6) over every third row and second column, the largest over
// the planes. Edges and texture are a minority of pixels and leave the
// median near the noise.
double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height);

}  // namespace boundary

#endif
