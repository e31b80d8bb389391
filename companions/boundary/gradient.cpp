/*
 * Picks, at each inner pixel, the plane with the largest squared gradient and keeps that plane's
 * two derivatives and magnitude together. The build decides whether ColourGradient runs the vector
 * kernel or the scalar pass.
 */
#include "gradient.h"

#include <cmath>

#include "gradient_kernels.h"
#include "kernels.h"
#include "smoothing.h"

namespace boundary {

Gradient ColourGradient(const std::vector<FloatPlane>& smoothed, double sigma) {
#if BOUNDARY_VECTOR_KERNELS
  return ColourGradientSse2(smoothed, sigma);
#else
  return ColourGradientScalar(smoothed, sigma);
#endif
}

Gradient ColourGradientScalar(const std::vector<FloatPlane>& smoothed, double sigma) {
  const int32_t w = smoothed[0].width, h = smoothed[0].height;
  Gradient g{FloatPlane(w, h), FloatPlane(w, h), FloatPlane(w, h)};
  // The 0.5 is there because the two neighbours subtracted lie two pixels apart.
  const float scale = float(0.5 / StepResponse(sigma));
  std::vector<float> best(static_cast<size_t>(w));
  for (int32_t y = 1; y + 1 < h; ++y) {
    // Below any square, so the first plane is taken even where it is flat, and the root below
    // never sees -1.
    std::fill(best.begin(), best.end(), -1.0f);
    float *gx = g.gx.Row(y), *gy = g.gy.Row(y);
    for (const FloatPlane& plane : smoothed) {
      const float *up = plane.Row(y - 1), *row = plane.Row(y), *down = plane.Row(y + 1);
      for (int32_t x = 1; x + 1 < w; ++x) {
        const float dx = (row[x + 1] - row[x - 1]) * scale, dy = (down[x] - up[x]) * scale;
        const float m2 = dx * dx + dy * dy;
        // Derivatives (3, 4) give 25 and lose to (0, 6) with 36; on a tie the earlier plane stays.
        if (m2 > best[size_t(x)]) best[size_t(x)] = m2, gx[x] = dx, gy[x] = dy;
      }
    }
    float* m = g.magnitude.Row(y);
    for (int32_t x = 1; x + 1 < w; ++x) m[x] = std::sqrt(best[size_t(x)]);
  }
  return g;
}

}  // namespace boundary
