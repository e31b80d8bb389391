// The edge magnitude: the combined strength of the edge detector's two
// response planes at a pixel, and the threshold between strong and weak
// cracks taken from its largest value over the ROI.
#ifndef MORVEND_ROUTE_EDGE_MAGNITUDE_H
#define MORVEND_ROUTE_EDGE_MAGNITUDE_H

#include <cstdint>

#include "entry/byte_image.h"

namespace morvend {

// min(255, sqrt(a^2 + b^2)) of one pixel, truncated, worked out in float32
// as the fourth root of 4pq + (p - q)^2 with p = a^2, q = b^2.
uint8_t PixelMagnitude(uint8_t a, uint8_t b);

// PixelMagnitude of every pair, [a][b], worked out once: the magnitude of
// a crack's pixel is looked up when the crack is costed, not kept as an
// image of the whole ROI.
using MagnitudeRows = const uint8_t (*)[256];
MagnitudeRows PixelMagnitudes();

// The largest magnitude over the first `width` columns and `height` rows
// of the two edge images.
uint8_t LargestMagnitude(const ByteImage& edgeImageA, const ByteImage& edgeImageB, int32_t width,
                         int32_t height);

// Cracks at or above the threshold are strong.
float MagnitudeThreshold(uint8_t largestMagnitude);

}  // namespace morvend

#endif
