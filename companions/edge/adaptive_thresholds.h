// Hysteresis thresholds that follow the region: above floors set by the
// noise, and relative to the distribution of the region's own gradient
// magnitudes, so that a busy texture raises them and a plain, quiet region
// lowers them.
#ifndef ZEMBOR_ADAPTIVE_THRESHOLDS_H
#define ZEMBOR_ADAPTIVE_THRESHOLDS_H

#include <cstdint>
#include <vector>

namespace zembor {

// Gradient magnitudes are kept as codes: the gradient measure (Sobel / 4, in
// grey levels of step contrast) times kCodeScale, in 16 bits.
constexpr int32_t kCodeScale = 16;
constexpr int32_t kLargestCode = 1443 * kCodeScale / 4;  // Sobel magnitudes reach 1020 * sqrt(2)

inline uint16_t MagnitudeCode(int32_t magnitude2) {
  // magnitude2 is Sobel^2 = 16 measure^2; in float, as the vector loops do it.
  return uint16_t(__builtin_sqrtf(float(magnitude2)) * (kCodeScale / 4.0f) + 0.5f);
}

struct Thresholds {
  double low = 0, high = 0;  // on the gradient measure
  // Where the response planes reach half their range (CompressResponses), or
  // the least such scale where their neighbourhood sets it (LocalLevels).
  double responseScale = 0;
};

// The noise's gradient: the standard deviation of one component of the
// gradient measure for noise of `noise` grey levels under the binomial
// smoothing of `radius` passes.
double NoiseGradient(double noise, int32_t radius);

// Histograms of the codes of the ridge pixels at or above the low floor and
// of all pixels, both of a sample of the region's rows.
struct RegionHistograms {
  std::vector<uint32_t> ridges, pixels;
};

// From the noise floors (on the measure) and the region's histograms.
Thresholds ChooseThresholds(double lowFloor, double highFloor, const RegionHistograms& histograms);

// The largest code of a histogram, on the measure (0 when empty).
double Strongest(const std::vector<uint32_t>& histogram);

// With thresholds given: the response scale that follows the high one.
double ResponseScale(double high);

}  // namespace zembor

#endif
