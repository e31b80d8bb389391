/*
 * Marks thin ridges by comparing each pixel with its two neighbours across the edge, through a
 * vector or scalar pass chosen at compile time.
 */
#include "ridges.h"

#include <cmath>

#include "kernels.h"
#include "ridges_kernels.h"

namespace boundary {

uint8_t RidgeAt(const FloatPlane& strength, const Gradient& fine, int32_t x, int32_t y) {
  const float s = strength.At(x, y);
  if (s <= 0) return 0;
  const float gx = fine.gx.At(x, y), gy = fine.gy.At(x, y);
  const float ax = std::fabs(gx), ay = std::fabs(gy);
  int32_t dx = 0, dy = 0;
  // A zero gradient lands here, as 0 <= 0. For gx = 2, gy = 1, 1 lies between 0.83 and 4.83: the
  // diagonal (1, 1).
  if (ay <= kRidgeFlat * ax) dx = 1;
  else if (ay >= kRidgeSteep * ax) dy = 1;
  else dx = 1, dy = (gx > 0) == (gy > 0) ? 1 : -1;
  const float ahead = strength.At(x + dx, y + dy), behind = strength.At(x - dx, y - dy);
  // In 3 5 5 3 along x only the second 5 passes, so a tie gives one pixel.
  return s > ahead && s >= behind ? 1 : 0;
}

BytePlane Ridges(const FloatPlane& strength, const Gradient& fine) {
#if BOUNDARY_VECTOR_KERNELS
  return RidgesSse2(strength, fine);
#else
  return RidgesScalar(strength, fine);
#endif
}

BytePlane RidgesScalar(const FloatPlane& strength, const Gradient& fine) {
  const int32_t w = strength.width, h = strength.height;
  BytePlane out(w, h);
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) out.At(x, y) = RidgeAt(strength, fine, x, y);
  return out;
}

}  // namespace boundary
