#include "adaptive_thresholds.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace zembor {
namespace {

// For unit noise: the standard deviation of one Sobel / 4 component after
// 0 ... 4 binomial passes along each axis (the sum of the squared weights of
// the combined kernel, square-rooted).
constexpr double kNoiseGain[] = {0.866, 0.413, 0.272, 0.203, 0.162};

// Most of a textured region's pixels are texture, and few pixels of any
// region lie on its outlines: the magnitude that kTextureQuantile of the
// pixels stay below reads the texture, and is near the noise in a plain
// region. The high threshold is at least the lower of it and kHighShare of
// the magnitude that kRidgeQuantile of the ridges stay below (in busy
// texture most ridges are texture; in a plain region most are outlines,
// and a share of them would drop a weaker outline beside a strong one),
// the low one at least kLowShare of the high one. Outlines in photographs
// are often weaker than the texture beside them: the thresholds stay low,
// and the response planes, not the map, tell texture from outlines.
constexpr double kTextureQuantile = 0.9;
constexpr double kRidgeQuantile = 0.9;
constexpr double kHighShare = 0.18;
constexpr double kLowShare = 0.35;
// The high threshold stays below this share of the strongest magnitude.
constexpr double kSeedShare = 0.5;
// The response planes' scale, below the one their neighbourhood sets
// (LocalLevels): at least the high floor, so that noise reads weak (a step
// of twice the noise's standard deviation reads strong), and at least
// kStrongestScale of the strongest magnitude, so that they do not
// saturate: the crack on a step must still read above those beside it.
constexpr double kStrongestScale = 1.0 / 12;
// With thresholds that follow the strongest edge: a step at the high
// threshold reads strong beside a step of 255.
constexpr double kHighScale = 0.65;

}  // namespace

double Strongest(const std::vector<uint32_t>& histogram) {
  for (size_t code = histogram.size(); code-- > 0;)
    if (histogram[code] != 0) return double(code) / kCodeScale;
  return 0;
}

namespace {

double Quantile(const std::vector<uint32_t>& histogram, double q) {
  uint64_t total = 0;
  for (uint32_t n : histogram) total += n;
  if (total == 0) return 0;
  const auto wanted = uint64_t(q * double(total));
  uint64_t below = 0;
  for (size_t code = 0; code < histogram.size(); ++code) {
    below += histogram[code];
    if (below > wanted) return double(code) / kCodeScale;
  }
  return double(histogram.size() - 1) / kCodeScale;
}

}  // namespace

double NoiseGradient(double noise, int32_t radius) {
  return noise * kNoiseGain[std::clamp(radius, 0, int32_t(std::size(kNoiseGain)) - 1)];
}

Thresholds ChooseThresholds(double lowFloor, double highFloor, const RegionHistograms& histograms) {
  const std::vector<uint32_t>& histogram = histograms.pixels;
  const double texture = Quantile(histogram, kTextureQuantile);
  Thresholds t;
  // Where outlines cover more of a small region than texture would, the
  // statistics read the outlines: the strongest edges always seed.
  const double strongest = Strongest(histogram);
  const double ridges = kHighShare * Quantile(histograms.ridges, kRidgeQuantile);
  t.high = std::max(highFloor, std::min({ridges, texture, kSeedShare * strongest}));
  t.low = std::max(lowFloor, kLowShare * t.high);
  t.responseScale = std::max(highFloor, kStrongestScale * strongest);
  return t;
}

double ResponseScale(double high) { return kHighScale * high; }

}  // namespace zembor
