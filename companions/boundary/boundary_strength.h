// How much a pixel looks like the place where one region meets another.
//
// Across a boundary the colours of the two sides differ at the scale of a
// region; inside a texture the two sides have the same statistics, however
// sharp its streaks. So a pixel's strength is its region contrast (the
// gradient of the planes smoothed to the region scale, read along the fine
// gradient's direction), at most a few times its fine gradient (so that it
// peaks where the fine edge lies), less a share of the texture energy around
// it (the mean fine gradient over a wider scale: an edge surrounded by many
// edges is weakened).
#ifndef BOUNDARY_BOUNDARY_STRENGTH_H
#define BOUNDARY_BOUNDARY_STRENGTH_H

#include <vector>

#include "gradient.h"
#include "tuning.h"

namespace boundary {

// The region contrast along the fine gradient's direction: |c . n|, with c
// the gradient of the planes at tuning.regionSigma and n the fine gradient's
// unit direction.
FloatPlane RegionContrast(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning);

// The mean fine gradient magnitude round each pixel (Gaussian, surroundSigma).
FloatPlane SurroundEnergy(const Gradient& fine, const Tuning& tuning);

// max(0, min(contrast, softGain fine) - surroundWeight surround).
FloatPlane BoundaryStrength(const Gradient& fine, const FloatPlane& contrast, const FloatPlane& surround,
                            const Tuning& tuning);

}  // namespace boundary

#endif
