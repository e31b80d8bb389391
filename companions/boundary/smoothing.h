// Gaussian smoothing of a plane, and what a step measures after it.
#ifndef BOUNDARY_SMOOTHING_H
#define BOUNDARY_SMOOTHING_H

#include <vector>

#include "plane.h"

namespace boundary {

// The sampled Gaussian of `sigma`, radius ceil(3 sigma), normalised; {1} for 0.
std::vector<float> GaussianKernel(double sigma);

// `in` smoothed by a Gaussian of `sigma` (rows, then columns); the border
// pixels repeat outwards. GaussianSmoothScalar is the definition, one tap at
// a time over each row, the taps added in kernel order; GaussianSmooth runs
// its vector kernel (smoothing_kernels.h), equal to it bit for bit.
FloatPlane GaussianSmooth(const FloatPlane& in, double sigma);
FloatPlane GaussianSmoothScalar(const FloatPlane& in, double sigma);

// GaussianSmooth(FloatPlaneOf(bytes, width, height), sigma), bit for bit:
// the vector kernel reads the bytes, without the plane of floats between.
FloatPlane GaussianSmoothBytes(const uint8_t* bytes, int32_t width, int32_t height, double sigma);

// A byte plane as floats.
FloatPlane FloatPlaneOf(const uint8_t* bytes, int32_t width, int32_t height);

// The largest central difference (I(x+1) - I(x-1)) / 2 of a unit step after
// smoothing by `sigma`: dividing by it makes a sharp step of h measure h.
double StepResponse(double sigma);

// The standard deviation of one such derivative of noise of sigma 1 after
// the smoothing, in the same unit.
double NoiseResponse(double sigma);

}  // namespace boundary

#endif
