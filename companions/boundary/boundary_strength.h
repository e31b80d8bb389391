// How much a pixel looks like the place where one region meets another.
//
// Across a boundary the colours of the two sides differ at the scale of a
// region; inside a texture the two sides have the same statistics, however
// sharp its streaks. So a pixel's strength is its region contrast (the
// gradient of the planes smoothed to the region scale, read along the fine
// gradient's direction), at most a few times its fine gradient (so that it
// peaks where the fine edge lies), less a share of the texture energy on its
// quieter side (the mean fine gradient over a wider scale, read a few pixels
// out on either side of the edge): an edge surrounded by many edges is
// weakened, a boundary between texture and a plain region is not.
#ifndef BOUNDARY_BOUNDARY_STRENGTH_H
#define BOUNDARY_BOUNDARY_STRENGTH_H

#include <vector>

#include "gradient.h"
#include "region_scale.h"
#include "tuning.h"

namespace boundary {

// min(contrast, softGain fine): the region contrast, located at the fine
// edge, before any suppression.
// Given the contrast plane to keep, the located contrast takes its place.
// LocatedContrastScalar is the definition; LocatedContrast runs its vector
// kernel (boundary_strength_kernels.h), equal to it bit for bit.
FloatPlane LocatedContrast(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning);
FloatPlane LocatedContrast(const Gradient& fine, FloatPlane&& contrast, const Tuning& tuning);
FloatPlane LocatedContrastScalar(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning);

// max(0, located - surroundWeight quieter surround), the surround sampled
// bilinearly surroundOffset out on either side along the fine gradient.
// BoundaryStrengthScalar is the definition, pixel by pixel (StrengthAt in
// boundary_strength_kernels.h); BoundaryStrength runs its vector kernel,
// equal to it bit for bit. Given the located contrast to keep, the strength
// takes its place (a pixel's strength reads its own located contrast only),
// so that a detection needs one plane fewer.
FloatPlane BoundaryStrength(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                            const Tuning& tuning);
FloatPlane BoundaryStrength(const Gradient& fine, FloatPlane&& located, const FloatPlane& surround,
                            const Tuning& tuning);
FloatPlane BoundaryStrengthScalar(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                                  const Tuning& tuning);

}  // namespace boundary

#endif
