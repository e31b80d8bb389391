// The response planes the pen's path costs read.
//
// A at (x, y): the vertical derivative across the pixel's top crack,
// |I(x, y) - I(x, y - 1)| of the fine-smoothed planes, weighted 1-2-1 over
// columns x - 1 ... x + 1, the largest over the planes (large across a
// horizontal boundary). B at (x, y): the horizontal derivative across its
// left crack, likewise. Both in step contrast, then weighted by how much of
// the pixel's gradient is boundary (its strength over its fine gradient,
// the larger of the crack's two pixels), so that texture reads weak however
// sharp it is. Last, the pair (A, B) of length c is scaled to the length
// 255 c^2 / (c^2 + s^2), s = responseScaleOfHigh times the high threshold
// divided by `gain` at the pixel (detect.cpp makes the scale follow the
// texture energy round the crack, Tuning::responseLocalGain):
// its direction stays, the map rises strictly, and a boundary of at least
// 0.86 s reads at or above the path stage's strong level beside any edge.
#ifndef BOUNDARY_RESPONSES_H
#define BOUNDARY_RESPONSES_H

#include <vector>

#include "gradient.h"
#include "tuning.h"

namespace boundary {

struct ResponsePlanes {
  BytePlane a, b;
};

// CrackResponsesScalar is the definition, pixel by pixel (CrackPixel in
// responses_kernels.h); CrackResponses runs its vector kernel, equal to it
// bit for bit.
ResponsePlanes CrackResponses(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                              const FloatPlane& strength, double scale,
                              const FloatPlane* gain = nullptr);
ResponsePlanes CrackResponsesScalar(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                    const FloatPlane& strength, double scale, const FloatPlane* gain = nullptr);

// The gain that makes the response scale follow the texture round each
// pixel: `scale` over responseLocalGain times the surround energy there,
// that product never below responseLocalFloor of `scale`. Given the
// surround plane to keep, the gain takes its place.
FloatPlane TextureScaleGain(const FloatPlane& surround, double scale, const Tuning& tuning);
FloatPlane TextureScaleGain(FloatPlane&& surround, double scale, const Tuning& tuning);

}  // namespace boundary

#endif
