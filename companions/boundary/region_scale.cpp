/*
 * Smooths the fine planes further to measure contrast across an edge, and smooths the fine
 * gradient's magnitude to measure the energy around it.
 */
#include "region_scale.h"

#include <algorithm>
#include <cmath>

#include "gradient_kernels.h"
#include "kernels.h"
#include "smoothing.h"

namespace boundary {

double RegionSmoothingSigma(const Tuning& tuning) {
  // Sigmas 5 and 3 give 4; the clamp yields 0 when the fine sigma is the larger.
  return std::sqrt(std::max(0.0, tuning.regionSigma * tuning.regionSigma - tuning.fineSigma * tuning.fineSigma));
}

FloatPlane RegionContrast(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning) {
#if BOUNDARY_VECTOR_KERNELS
  return RegionContrastSse2(fineSmoothed, fine, tuning);
#else
  return RegionContrastScalar(fineSmoothed, fine, tuning);
#endif
}

FloatPlane RegionContrastScalar(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning) {
  std::vector<FloatPlane> coarse;
  coarse.reserve(fineSmoothed.size());
  // The input already carries fineSigma, so only the remainder is added, while the gradient below
  // is given the total.
  for (const FloatPlane& plane : fineSmoothed) coarse.push_back(GaussianSmoothScalar(plane, RegionSmoothingSigma(tuning)));
  const Gradient c = ColourGradientScalar(coarse, tuning.regionSigma);
  FloatPlane out(fine.magnitude.width, fine.magnitude.height);
  for (size_t i = 0; i < out.values.size(); ++i) {
    const float m = fine.magnitude.values[i];
    // Without a direction the pixel keeps its zero fill, which also avoids dividing by zero.
    if (m <= 0) continue;
    // Coarse (3, 4) against fine (0, 2) gives 8 / 2 = 4.
    out.values[i] = std::fabs(c.gx.values[i] * fine.gx.values[i] + c.gy.values[i] * fine.gy.values[i]) / m;
  }
  return out;
}

FloatPlane SurroundEnergy(const Gradient& fine, const Tuning& tuning) {
  return GaussianSmooth(fine.magnitude, tuning.surroundSigma);
}

FloatPlane SurroundEnergyScalar(const Gradient& fine, const Tuning& tuning) {
  return GaussianSmoothScalar(fine.magnitude, tuning.surroundSigma);
}

}  // namespace boundary
