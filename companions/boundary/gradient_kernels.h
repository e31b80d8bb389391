// The vector kernels of ColourGradient (gradient.h) and RegionContrast
// (region_scale.h), equal to the scalar passes bit for bit on finite planes
// (as smoothed bytes are): four pixels a step, each lane taking the planes in
// order with the scalar pass's arithmetic. RegionContrast's coarse gradient
// is projected as it is made, without planes of its own.
#ifndef BOUNDARY_GRADIENT_KERNELS_H
#define BOUNDARY_GRADIENT_KERNELS_H

#include <vector>

#include "gradient.h"
#include "tuning.h"

#ifdef __SSE2__
namespace boundary {

Gradient ColourGradientSse2(const std::vector<FloatPlane>& smoothed, double sigma);

FloatPlane RegionContrastSse2(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning);

}  // namespace boundary
#endif

#endif
