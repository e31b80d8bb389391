/*
 * Turns the strengths of a region's ridge pixels into the two hysteresis thresholds. Noise sets a
 * floor for each, ridge values at or above the low floor are gathered, and either their maximum or
 * a high quantile sets the final pair.
 */
#include "thresholds.h"

#include <algorithm>
#include <vector>

#include "ridge_seeds.h"

namespace boundary {
namespace {

constexpr double kLeastLow = 1.0, kLeastHigh = 2.0;

}  // namespace

Thresholds ChooseThresholds(const FloatPlane& strength, const BytePlane& ridges, double noiseGradient,
                            const Tuning& tuning) {
  const double lowFloor = std::max(kLeastLow, tuning.lowFloorGradients * noiseGradient);
  const double highFloor = std::max(kLeastHigh, tuning.highFloorGradients * noiseGradient);
  std::vector<float> values;
  const float* const s = strength.values.data();
  // The ridge pixels not under the floor, found in floats; a NaN is left
  // out, as the comparison in doubles leaves it.
  ForEachSetNotUnder(ridges, strength, LeastFloatAtOrAbove(lowFloor), [&](int32_t, int32_t, size_t i) {
    if (s[i] >= lowFloor) values.push_back(s[i]);
  });
  Thresholds t{lowFloor, highFloor};
  // With no ridge pixel reaching the low floor, the floors themselves are the answer; returning
  // here also keeps size() - 1 below from wrapping.
  if (values.empty()) return t;
  if (tuning.relativeThresholds) {
    const double strongest = *std::max_element(values.begin(), values.end());
    t.high = std::max(lowFloor, tuning.highFraction * strongest);
    t.low = std::max(lowFloor, tuning.lowFraction * strongest);
    return t;
  }
  // Truncation picks the lower neighbour: 11 values give 9.8, so index 9, the second strongest.
  const auto at = values.begin() + ptrdiff_t(tuning.strongQuantile * double(values.size() - 1));
  std::nth_element(values.begin(), at, values.end());
  t.high = std::max(highFloor, tuning.highShareOfStrong * double(*at));
  t.low = std::max(lowFloor, tuning.lowShareOfHigh * t.high);
  return t;
}

}  // namespace boundary
