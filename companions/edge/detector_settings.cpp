/*
 * Turns the caller's parameter record into the detector's working settings: range checks come
 * first, then defaults replace the sentinel values. A false return can leave the settings partly
 * written, so they may be used only after true.
 */
#include "detector_settings.h"

#include <algorithm>

namespace zembor {
namespace {

bool IsByte(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

bool ReadSettings(const EdgeDetectParams& params, int32_t channelCount, bool option,
                  DetectorSettings& settings) {
  if (params.channelLimit < 0 || params.thresholdMode < 0 || params.thresholdMode > 1 ||
      params.minimumChainLength < -1 || params.smoothingRadius < -1 ||
      params.smoothingRadius > kMaxSmoothingRadius || !IsByte(params.backgroundValue) ||
      !IsByte(params.edgeValue))
    return false;
  // A limit of 0 means all channels; a limit above the channel count is cut to it, so 5 on 3
  // channels gives 3.
  settings.planeCount = params.channelLimit == 0 ? channelCount : std::min(channelCount, params.channelLimit);
  // Only -1 gets here as a negative; an explicit radius, even 0, overrides `option`.
  settings.smoothingRadius = params.smoothingRadius >= 0 ? params.smoothingRadius
                             : option                    ? kNoisySmoothingRadius
                                                         : kDefaultSmoothingRadius;
  settings.relativeThresholds = params.thresholdMode == 1;
  if (settings.relativeThresholds) {
    // Written so that NaN fails too.
    if (!(params.lowFraction > 0 && params.lowFraction <= params.highFraction &&
          params.highFraction <= 1))
      return false;
    settings.lowFraction = params.lowFraction;
    settings.highFraction = params.highFraction;
  }
  // Checked in relative mode too, where the noise floors still bound the thresholds from below.
  if (params.lowThreshold < 0 || params.highThreshold < params.lowThreshold) return false;
  // Kept squared; the detector takes the root and halves it, so 16 gives a floor of 2 noise
  // gradients.
  settings.lowSquared = params.lowThreshold;
  settings.highSquared = params.highThreshold;
  // 0 and 1 both keep every chain, since a chain has at least its seed pixel.
  settings.minimumChainLength =
      params.minimumChainLength == -1 ? kDefaultMinimumChainLength : params.minimumChainLength;
  settings.backgroundValue = uint8_t(params.backgroundValue);
  settings.edgeValue = uint8_t(params.edgeValue);
  return true;
}

}  // namespace zembor
