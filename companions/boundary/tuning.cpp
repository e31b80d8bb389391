/*
 * Checks the caller's parameter record and translates it into the detector's tuning. Ranges are
 * checked before the values are used, so the byte casts and square roots see only values they can
 * take; settings without a field in the record keep what the passed tuning held.
 */
#include "tuning.h"

#include <cmath>

namespace boundary {
namespace {

constexpr int32_t kLargestRadius = 4, kDefaultRadius = 3, kNoisyRadius = 4;
constexpr int32_t kDefaultChainLength = 8;
// The record's floors are squared, in quarters of a noise gradient.
constexpr double kFloorUnit = 0.5;

bool IsByte(int32_t v) { return v >= 0 && v <= 255; }

}  // namespace

bool TuningFrom(const EdgeDetectParams& params, bool option, Tuning& tuning) {
  if (params.channelLimit < 0 || params.thresholdMode < 0 || params.thresholdMode > 1 ||
      params.minimumChainLength < -1 || params.smoothingRadius < -1 || params.smoothingRadius > kLargestRadius ||
      !IsByte(params.backgroundValue) || !IsByte(params.edgeValue) || params.lowThreshold < 0 ||
      params.highThreshold < params.lowThreshold)
    return false;
  // This is written before the fractions are checked, so tuning may be partly changed when false
  // is returned.
  tuning.relativeThresholds = params.thresholdMode == 1;
  if (tuning.relativeThresholds) {
    // Written so that NaN fails too.
    if (!(params.lowFraction > 0 && params.lowFraction <= params.highFraction && params.highFraction <= 1))
      return false;
    tuning.lowFraction = params.lowFraction;
    tuning.highFraction = params.highFraction;
  }
  tuning.planeLimit = params.channelLimit;
  // An explicit radius, 0 included, overrides option, which decides only between 3 and 4 when the
  // record says -1.
  const int32_t radius = params.smoothingRadius >= 0 ? params.smoothingRadius : option ? kNoisyRadius : kDefaultRadius;
  tuning.fineSigma = std::sqrt(radius / 2.0);
  tuning.minimumChainLength = params.minimumChainLength == -1 ? kDefaultChainLength : params.minimumChainLength;
  // A record value of 25 becomes 0.5 * 5 = 2.5 noise gradients, and 200 becomes 7.07.
  tuning.lowFloorGradients = kFloorUnit * std::sqrt(double(params.lowThreshold));
  tuning.highFloorGradients = kFloorUnit * std::sqrt(double(params.highThreshold));
  tuning.backgroundValue = uint8_t(params.backgroundValue);
  tuning.edgeValue = uint8_t(params.edgeValue);
  return true;
}

}  // namespace boundary
