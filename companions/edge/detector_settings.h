// The detector's settings, read from the caller's parameter record.
#ifndef ZEMBOR_DETECTOR_SETTINGS_H
#define ZEMBOR_DETECTOR_SETTINGS_H

#include <cstdint>

#include "binomial_smoothing.h"
#include "zembor_edge.h"

namespace zembor {

constexpr int32_t kDefaultSmoothingRadius = 3;  // sigma 1.22
constexpr int32_t kNoisySmoothingRadius = 4;    // sigma 1.41, with `option`
constexpr int32_t kDefaultMinimumChainLength = 6;

struct DetectorSettings {
  int32_t planeCount = 0;       // planes used
  int32_t smoothingRadius = kDefaultSmoothingRadius;  // binomial half-width
  bool relativeThresholds = false;
  double lowFraction = 0, highFraction = 0;  // of the largest magnitude (relative mode)
  int64_t lowSquared = 0, highSquared = 0;   // the noise floors, squared, in quarters of the noise gradient
  int32_t minimumChainLength = 0;
  uint8_t backgroundValue = 0, edgeValue = 255;
};

// False when a record value lies outside its documented range.
bool ReadSettings(const EdgeDetectParams& params, int32_t channelCount, bool option,
                  DetectorSettings& settings);

}  // namespace zembor

#endif
