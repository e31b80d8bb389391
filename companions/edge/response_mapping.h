// The response planes' scale: a compressive map of the crack derivatives,
// so that every clear boundary reads strong to the path costs, however
// much stronger another edge of the region is, while gradients well below
// the region's edge threshold (texture, noise) stay weak.
#ifndef ZEMBOR_RESPONSE_MAPPING_H
#define ZEMBOR_RESPONSE_MAPPING_H

#include <cstddef>
#include <cstdint>

namespace zembor {

// Maps each pixel's pair (a, b) of crack derivatives to the length
// 255 c^2 / (c^2 + s^2), c = sqrt(a^2 + b^2), s = scales[i], keeping its
// direction: half the range at c = s, a quarter of it below half of that,
// and close to 255 well above it. Both are multiplied by the same factor,
// so that the larger of the two stays the larger. The map rises strictly,
// so that the crack on a step still reads above the cracks beside it.
// Every scale > 0, in the units of a and b.
// Returns the largest a^2 + b^2 of the mapped pairs: the strong level of
// the path stage follows it, and this pass walks the planes anyway.
int32_t CompressResponses(uint8_t* a, uint8_t* b, size_t count, const float* scales);

}  // namespace zembor

#endif
