// The hysteresis thresholds of a region, from its own strengths.
#ifndef BOUNDARY_THRESHOLDS_H
#define BOUNDARY_THRESHOLDS_H

#include "plane.h"
#include "tuning.h"

namespace boundary {

struct Thresholds {
  double low = 0, high = 0;
};

// Never below the noise floors (tuning's floors times `noiseGradient`, at
// least 1 and 2 grey levels). Adaptive: high at highShareOfStrong of the
// strength that the strongest (1 - strongQuantile) of the ridge pixels
// reach, low at lowShareOfHigh of high. Relative: the fractions of the
// strongest ridge.
Thresholds ChooseThresholds(const FloatPlane& strength, const BytePlane& ridges, double noiseGradient,
                            const Tuning& tuning);

}  // namespace boundary

#endif
