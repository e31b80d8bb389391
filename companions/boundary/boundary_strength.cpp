/*
 * Turns region contrast into edge strength in two passes. The first caps each pixel's contrast at
 * a multiple of its fine gradient; the second subtracts a weighted share of the surround, read at
 * the quieter of two points on either side of the edge. Each pass picks its vector or scalar
 * writer at build time, and the writer fills a plane handed to it. That plane may be the contrast
 * being read, which is how the rvalue overloads do without a second one.
 */
#include "boundary_strength.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "boundary_strength_kernels.h"
#include "kernels.h"

namespace boundary {
namespace {

// `plane` at (x, y), bilinear, the border repeating outwards.
float Sample(const FloatPlane& plane, float x, float y) {
  // At the last column x0 and x1 coincide and fx is 0, so the border pixel comes back unblended.
  // The plane must hold at least one pixel, or the clamp's upper bound falls below its lower.
  x = std::clamp(x, 0.0f, float(plane.width - 1)), y = std::clamp(y, 0.0f, float(plane.height - 1));
  const auto x0 = int32_t(x), y0 = int32_t(y);
  const int32_t x1 = std::min(x0 + 1, plane.width - 1), y1 = std::min(y0 + 1, plane.height - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  const float top = plane.At(x0, y0) + fx * (plane.At(x1, y0) - plane.At(x0, y0));
  const float bottom = plane.At(x0, y1) + fx * (plane.At(x1, y1) - plane.At(x0, y1));
  return top + fy * (bottom - top);
}

// The same where (x, y) and its right and lower neighbours lie inside the
// plane, so that the clamps change nothing: the same arithmetic without them.
float SampleInside(const FloatPlane& plane, float x, float y) {
  // Truncation rounds down only for coordinates of 0 or more, which the caller's margin provides
  // for.
  const auto x0 = int32_t(x), y0 = int32_t(y);
  const float fx = x - float(x0), fy = y - float(y0);
  const float* row = plane.Row(y0) + x0;
  // Rows lie back to back, so one width further on is the pixel underneath.
  const float* below = row + plane.width;
  const float top = row[0] + fx * (row[1] - row[0]);
  const float bottom = below[0] + fx * (below[1] - below[0]);
  return top + fy * (bottom - top);
}

}  // namespace

void WriteLocatedContrastScalar(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning,
                                FloatPlane& out) {
  const float gain = float(tuning.softGain);
  // Each value is read before the same index is written, so `out` may be `contrast` itself.
  for (size_t i = 0; i < out.values.size(); ++i) {
    const float m = fine.magnitude.values[i];
    out.values[i] = m > 0 ? std::min(contrast.values[i], gain * m) : 0.0f;
  }
}

namespace {

void WriteLocatedContrast(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning, FloatPlane& out) {
#if BOUNDARY_VECTOR_KERNELS
  WriteLocatedContrastSse2(fine, contrast, tuning, out);
#else
  WriteLocatedContrastScalar(fine, contrast, tuning, out);
#endif
}

}  // namespace

FloatPlane LocatedContrast(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning) {
  // The writer sets every value, so the plane needs no initial fill.
  FloatPlane out(contrast.width, contrast.height, kUnset);
  WriteLocatedContrast(fine, contrast, tuning, out);
  return out;
}

FloatPlane LocatedContrastScalar(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning) {
  FloatPlane out(contrast.width, contrast.height);
  WriteLocatedContrastScalar(fine, contrast, tuning, out);
  return out;
}

FloatPlane LocatedContrast(const Gradient& fine, FloatPlane&& contrast, const Tuning& tuning) {
  WriteLocatedContrast(fine, contrast, tuning, contrast);
  return std::move(contrast);
}

StrengthSampling StrengthSamplingOf(const Tuning& tuning) {
  const float reach = float(tuning.surroundOffset);
  // A reach of 2.5 gives a margin of 3 + 2 = 5: the sample lies at most about 2.5 out along either
  // axis, and the rest leaves room for the right and lower neighbours that the bilinear read
  // touches.
  return {float(tuning.surroundWeight), reach, int32_t(std::ceil(reach)) + 2};
}

float StrengthAt(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround, int32_t x, int32_t y,
                 const StrengthSampling& sampling) {
  const int32_t w = located.width, h = located.height, margin = sampling.margin;
  const bool inside = x >= margin && y >= margin && x + margin < w && y + margin < h;
  const size_t i = located.Index(x, y);
  // Located contrast is 0 wherever the fine gradient is, so `m` > 0 here.
  const float here = located.values[i];
  // Leaving here also keeps a zero gradient out of the division below.
  if (here <= 0) return 0;
  const float m = fine.magnitude.values[i];
  // The quieter of the two sides: a boundary beside a plain region is
  // not weakened by the texture on its other side; texture is busy on
  // both.
  const float nx = fine.gx.values[i] / m * sampling.reach, ny = fine.gy.values[i] / m * sampling.reach;
  const float quiet =
      inside ? std::min(SampleInside(surround, float(x) + nx, float(y) + ny),
                        SampleInside(surround, float(x) - nx, float(y) - ny))
             : std::min(Sample(surround, float(x) + nx, float(y) + ny), Sample(surround, float(x) - nx, float(y) - ny));
  // With a weight of 0.5, a contrast of 10 between sides of 4 and 12 leaves 10 - 0.5 * 4 = 8.
  // Where the share exceeds the contrast the strength is 0, not negative.
  return std::max(0.0f, here - sampling.weight * quiet);
}

namespace {

void WriteStrength(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround, const Tuning& tuning,
                   FloatPlane& out) {
#if BOUNDARY_VECTOR_KERNELS
  WriteStrengthSse2(fine, located, surround, tuning, out);
#else
  WriteStrengthScalar(fine, located, surround, tuning, out);
#endif
}

}  // namespace

FloatPlane BoundaryStrength(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                            const Tuning& tuning) {
  FloatPlane out(located.width, located.height, kUnset);
  WriteStrength(fine, located, surround, tuning, out);
  return out;
}

FloatPlane BoundaryStrength(const Gradient& fine, FloatPlane&& located, const FloatPlane& surround,
                            const Tuning& tuning) {
  // `surround` must be a separate plane from `located`, as its samples reach pixels that are
  // already overwritten.
  WriteStrength(fine, located, surround, tuning, located);
  return std::move(located);
}

FloatPlane BoundaryStrengthScalar(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                                  const Tuning& tuning) {
  FloatPlane out(located.width, located.height);
  WriteStrengthScalar(fine, located, surround, tuning, out);
  return out;
}

void WriteStrengthScalar(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                         const Tuning& tuning, FloatPlane& out) {
  const StrengthSampling sampling = StrengthSamplingOf(tuning);
  for (int32_t y = 0; y < located.height; ++y)
    for (int32_t x = 0; x < located.width; ++x) out.At(x, y) = StrengthAt(fine, located, surround, x, y, sampling);
}

}  // namespace boundary
