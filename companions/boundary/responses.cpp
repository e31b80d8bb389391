#include "responses.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "kernels.h"
#include "responses_kernels.h"
#include "smoothing.h"

namespace boundary {
namespace {

// The boundary share of every pixel, the largest over its 3 x 3
// neighbourhood: a crack reads as boundary when the pixels round it do, so
// that the cracks on the far side of a chain pixel (which belong to its
// neighbours) carry the chain's strength too.
FloatPlane NeighbourhoodShare(const Gradient& fine, const FloatPlane& strength) {
  const int32_t w = strength.width, h = strength.height;
  FloatPlane share(w, h), out(w, h);
  for (size_t i = 0; i < share.values.size(); ++i) share.values[i] = BoundaryShare(fine.magnitude.values[i], strength.values[i]);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      float best = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if (share.Inside(x + dx, y + dy)) best = std::max(best, share.At(x + dx, y + dy));
      out.At(x, y) = best;
    }
  return out;
}

}  // namespace

float BoundaryShare(float magnitude, float strength) {
  return magnitude > 0 ? std::min(1.0f, strength / magnitude) : 0.0f;
}

CrackScale CrackScaleOf(double fineSigma, double scale) {
  // A sharp step of h between two rows differs by 2 StepResponse h across
  // the crack between them; the 1-2-1 weights add up to 4.
  return {float(1.0 / (8.0 * StepResponse(fineSigma))), float(scale * scale)};
}

void CrackDifferences(const std::vector<FloatPlane>& fineSmoothed, int32_t x, int32_t y, float& a, float& b) {
  const int32_t w = fineSmoothed[0].width, h = fineSmoothed[0].height;
  a = 0, b = 0;
  for (const FloatPlane& p : fineSmoothed) {
    auto at = [&](int32_t px, int32_t py) { return p.At(std::clamp(px, 0, w - 1), std::clamp(py, 0, h - 1)); };
    if (y > 0)
      a = std::max(a, std::fabs(at(x - 1, y) - at(x - 1, y - 1)) + 2 * std::fabs(at(x, y) - at(x, y - 1)) +
                          std::fabs(at(x + 1, y) - at(x + 1, y - 1)));
    if (x > 0)
      b = std::max(b, std::fabs(at(x, y - 1) - at(x - 1, y - 1)) + 2 * std::fabs(at(x, y) - at(x - 1, y)) +
                          std::fabs(at(x, y + 1) - at(x - 1, y + 1)));
  }
}

void CrackBytes(float a, float b, float share, const CrackScale& scale, uint8_t& outA, uint8_t& outB) {
  a *= scale.unit, b *= scale.unit;
  // Texture keeps the least response that still leaves its cracks
  // open to the path, at ten times a boundary's cost.
  const uint8_t leastA = a >= 0.5f ? 1 : 0, leastB = b >= 0.5f ? 1 : 0;
  a *= share, b *= share;
  const float c2 = a * a + b * b;
  outA = 0, outB = 0;
  if (c2 > 0) {
    // Length 255 c^2 / (c^2 + s^2): each component times 255 c / (c^2 + s^2).
    const float f = 255.0f * std::sqrt(c2) / (c2 + scale.s2);
    outA = uint8_t(std::min(255.0f, a * f + 0.5f));
    outB = uint8_t(std::min(255.0f, b * f + 0.5f));
  }
  outA = std::max(outA, leastA);
  outB = std::max(outB, leastB);
}

void CrackPixel(const std::vector<FloatPlane>& fineSmoothed, int32_t x, int32_t y, float share, const CrackScale& scale,
                uint8_t& outA, uint8_t& outB) {
  float a, b;
  CrackDifferences(fineSmoothed, x, y, a, b);
  CrackBytes(a, b, share, scale, outA, outB);
}

ResponsePlanes CrackResponses(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                              const FloatPlane& strength, double scale, const FloatPlane* gain) {
#if BOUNDARY_VECTOR_KERNELS
  return CrackResponsesSse2(fineSmoothed, fineSigma, fine, strength, scale, gain);
#else
  return CrackResponsesScalar(fineSmoothed, fineSigma, fine, strength, scale, gain);
#endif
}

ResponsePlanes CrackResponsesScalar(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                    const FloatPlane& strength, double scale, const FloatPlane* gain) {
  const int32_t w = strength.width, h = strength.height;
  ResponsePlanes out{BytePlane(w, h), BytePlane(w, h)};
  const CrackScale crack = CrackScaleOf(fineSigma, scale);
  const FloatPlane share = NeighbourhoodShare(fine, strength);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      CrackPixel(fineSmoothed, x, y, share.At(x, y) * (gain ? gain->At(x, y) : 1.0f), crack, out.a.At(x, y),
                 out.b.At(x, y));
  return out;
}

namespace {

// `gain` may be `surround` itself: each pixel reads its own surround only.
void WriteTextureScaleGain(const FloatPlane& surround, double scale, const Tuning& tuning, FloatPlane& gain) {
  const float least = float(tuning.responseLocalFloor * scale), factor = float(tuning.responseLocalGain);
  for (size_t i = 0; i < gain.values.size(); ++i)
    gain.values[i] = float(scale) / std::max(least, factor * surround.values[i]);
}

}  // namespace

FloatPlane TextureScaleGain(const FloatPlane& surround, double scale, const Tuning& tuning) {
  FloatPlane gain(surround.width, surround.height, kUnset);
  WriteTextureScaleGain(surround, scale, tuning, gain);
  return gain;
}

FloatPlane TextureScaleGain(FloatPlane&& surround, double scale, const Tuning& tuning) {
  WriteTextureScaleGain(surround, scale, tuning, surround);
  return std::move(surround);
}

}  // namespace boundary
