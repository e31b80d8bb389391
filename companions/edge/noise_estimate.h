// An estimate of the sensor noise of the planes, from a fine-scale residual
// that cancels smooth shading: edges and texture raise only the tail of its
// distribution, so its median reads the noise.
#ifndef ZEMBOR_NOISE_ESTIMATE_H
#define ZEMBOR_NOISE_ESTIMATE_H

#include <cstdint>

namespace zembor {

// The standard deviation of the noise in grey levels, the largest over the
// first `planeCount` planes (width * height bytes each); 0 for planes too
// small to tell.
double EstimateNoise(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height);

}  // namespace zembor

#endif
