#include "ridges.h"

#include <cmath>

namespace boundary {

BytePlane Ridges(const FloatPlane& strength, const Gradient& fine) {
  const int32_t w = strength.width, h = strength.height;
  BytePlane out(w, h);
  // tan(22.5 degrees) and tan(67.5 degrees).
  constexpr float kFlat = 0.41421356f, kSteep = 2.41421356f;
  for (int32_t y = 1; y + 1 < h; ++y)
    for (int32_t x = 1; x + 1 < w; ++x) {
      const float s = strength.At(x, y);
      if (s <= 0) continue;
      const float gx = fine.gx.At(x, y), gy = fine.gy.At(x, y);
      const float ax = std::fabs(gx), ay = std::fabs(gy);
      int32_t dx = 0, dy = 0;
      if (ay <= kFlat * ax) dx = 1;
      else if (ay >= kSteep * ax) dy = 1;
      else dx = 1, dy = (gx > 0) == (gy > 0) ? 1 : -1;
      const float ahead = strength.At(x + dx, y + dy), behind = strength.At(x - dx, y - dy);
      if (s > ahead && s >= behind) out.At(x, y) = 1;
    }
  return out;
}

}  // namespace boundary
