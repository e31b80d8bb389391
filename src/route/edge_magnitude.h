// The edge magnitude of the ROI: the combined strength of the edge
// detector's two response planes, and the threshold between strong and weak
// cracks taken from it.
#ifndef MORVEND_ROUTE_EDGE_MAGNITUDE_H
#define MORVEND_ROUTE_EDGE_MAGNITUDE_H

#include <cstdint>

#include "entry/byte_image.h"

namespace morvend {

// min(255, sqrt(a^2 + b^2)) of one pixel, truncated, worked out in float32
// as the fourth root of 4pq + (p - q)^2 with p = a^2, q = b^2.
uint8_t PixelMagnitude(uint8_t a, uint8_t b);

// Allocates `magnitude` (width x height) and fills it from the two edge
// images; `largest` receives its largest byte. False when refused.
bool EdgeMagnitude(HostAllocator* allocator, const ByteImage& edgeImageA,
                   const ByteImage& edgeImageB, int32_t width, int32_t height,
                   ByteImage& magnitude, uint8_t& largest);

// Cracks at or above the threshold are strong.
float MagnitudeThreshold(uint8_t largestMagnitude);

}  // namespace morvend

#endif
