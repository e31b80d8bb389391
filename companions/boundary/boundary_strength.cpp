#include "boundary_strength.h"

#include <algorithm>
#include <cmath>

#include "smoothing.h"

namespace boundary {

FloatPlane RegionContrast(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning) {
  // The fine planes carry fineSigma already; variances add.
  const double extra = std::sqrt(std::max(0.0, tuning.regionSigma * tuning.regionSigma - tuning.fineSigma * tuning.fineSigma));
  std::vector<FloatPlane> coarse;
  coarse.reserve(fineSmoothed.size());
  for (const FloatPlane& plane : fineSmoothed) coarse.push_back(GaussianSmooth(plane, extra));
  const Gradient c = ColourGradient(coarse, tuning.regionSigma);
  FloatPlane out(fine.magnitude.width, fine.magnitude.height);
  for (size_t i = 0; i < out.values.size(); ++i) {
    const float m = fine.magnitude.values[i];
    if (m <= 0) continue;
    out.values[i] = std::fabs(c.gx.values[i] * fine.gx.values[i] + c.gy.values[i] * fine.gy.values[i]) / m;
  }
  return out;
}

FloatPlane SurroundEnergy(const Gradient& fine, const Tuning& tuning) {
  return GaussianSmooth(fine.magnitude, tuning.surroundSigma);
}

FloatPlane BoundaryStrength(const Gradient& fine, const FloatPlane& contrast, const FloatPlane& surround,
                            const Tuning& tuning) {
  FloatPlane out(contrast.width, contrast.height);
  const float gain = float(tuning.softGain), weight = float(tuning.surroundWeight);
  for (size_t i = 0; i < out.values.size(); ++i) {
    const float located = std::min(contrast.values[i], gain * fine.magnitude.values[i]);
    out.values[i] = std::max(0.0f, located - weight * surround.values[i]);
  }
  return out;
}

}  // namespace boundary
