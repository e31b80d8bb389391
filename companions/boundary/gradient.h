// Colour gradients at one scale: per pixel the derivatives of the plane
// whose gradient is strongest there.
#ifndef BOUNDARY_GRADIENT_H
#define BOUNDARY_GRADIENT_H

#include <vector>

#include "plane.h"

namespace boundary {

struct Gradient {
  FloatPlane gx, gy, magnitude;  // in step contrast; 0 on the outermost rows and columns
};

// Central differences of `smoothed` (planes smoothed by `sigma`), divided by
// StepResponse(sigma) so that a sharp step of h measures h.
// ColourGradientScalar is the definition; ColourGradient runs its vector
// kernel (gradient_kernels.h), equal to it bit for bit.
Gradient ColourGradient(const std::vector<FloatPlane>& smoothed, double sigma);
Gradient ColourGradientScalar(const std::vector<FloatPlane>& smoothed, double sigma);

}  // namespace boundary

#endif
