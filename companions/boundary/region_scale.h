// What the planes look like at scales wider than an edge: the contrast
// between the two sides of an edge, and the texture energy round a pixel.
#ifndef BOUNDARY_REGION_SCALE_H
#define BOUNDARY_REGION_SCALE_H

#include <vector>

#include "gradient.h"
#include "tuning.h"

namespace boundary {

// The region contrast along the fine gradient's direction: |c . n|, with c
// the gradient of the planes at tuning.regionSigma and n the fine gradient's
// unit direction. RegionContrastScalar is the definition; RegionContrast
// runs its vector kernel (gradient_kernels.h), equal to it bit for bit.
FloatPlane RegionContrast(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning);
FloatPlane RegionContrastScalar(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning);

// The smoothing that takes the fine planes (fineSigma) to the region scale:
// variances add.
double RegionSmoothingSigma(const Tuning& tuning);

// The mean fine gradient magnitude round each pixel (Gaussian, surroundSigma);
// the Scalar one smooths with GaussianSmoothScalar.
FloatPlane SurroundEnergy(const Gradient& fine, const Tuning& tuning);
FloatPlane SurroundEnergyScalar(const Gradient& fine, const Tuning& tuning);

}  // namespace boundary

#endif
