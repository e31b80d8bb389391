// The vector kernel of LocatedContrast (boundary_strength.h), four pixels a
// step. The pieces of BoundaryStrength that its scalar pass and its vector
// kernel share, and the vector kernel: four pixels a step,
// each lane's two bilinear samples gathered a pair of floats at a time; the
// four pixels whose samples leave the plane (near its borders) and the few
// left at a row's end go through the scalar pixel. Equal to the scalar pass
// bit for bit.
#ifndef BOUNDARY_BOUNDARY_STRENGTH_KERNELS_H
#define BOUNDARY_BOUNDARY_STRENGTH_KERNELS_H

#include "gradient.h"
#include "tuning.h"

namespace boundary {

struct StrengthSampling {
  float weight;    // of the quieter side's surround energy
  float reach;     // how far out the surround is read
  int32_t margin;  // pixels this far from every border sample without clamping
};
StrengthSampling StrengthSamplingOf(const Tuning& tuning);

// The boundary strength of pixel (x, y).
float StrengthAt(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround, int32_t x, int32_t y,
                 const StrengthSampling& sampling);

// The located contrast of every pixel into `out` (the size of `contrast`),
// which may be `contrast` itself: each pixel reads its own contrast only.
void WriteLocatedContrastScalar(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning,
                                FloatPlane& out);

// The strength of every pixel into `out` (the size of `located`), which may
// be `located` itself: each pixel reads its own located contrast only.
void WriteStrengthScalar(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                         const Tuning& tuning, FloatPlane& out);
#ifdef __SSE2__
void WriteLocatedContrastSse2(const Gradient& fine, const FloatPlane& contrast, const Tuning& tuning,
                              FloatPlane& out);
void WriteStrengthSse2(const Gradient& fine, const FloatPlane& located, const FloatPlane& surround,
                       const Tuning& tuning, FloatPlane& out);
#endif

}  // namespace boundary

#endif
