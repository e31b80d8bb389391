#include "boundary_strength.h"

#include <algorithm>
#include <cmath>


namespace boundary {

namespace {

// `plane` at (x, y), bilinear, the border repeating outwards.
float Sample(const FloatPlane& plane, float x, float y) {
  x = std::clamp(x, 0.0f, float(plane.width - 1)), y = std::clamp(y, 0.0f, float(plane.height - 1));
  const auto x0 = int32_t(x), y0 = int32_t(y);
  const int32_t x1 = std::min(x0 + 1, plane.width - 1), y1 = std::min(y0 + 1, plane.height - 1);
  const float fx = x - float(x0), fy = y - float(y0);
  const float top = plane.At(x0, y0) + fx * (plane.At(x1, y0) - plane.At(x0, y0));
  const float bottom = plane.At(x0, y1) + fx * (plane.At(x1, y1) - plane.At(x0, y1));
  return top + fy * (bottom - top);
}

}  // namespace

FloatPlane BoundaryStrength(const Gradient& fine, const FloatPlane& contrast, const FloatPlane& surround,
                            const Tuning& tuning) {
  const int32_t w = contrast.width, h = contrast.height;
  FloatPlane out(w, h);
  const float gain = float(tuning.softGain), weight = float(tuning.surroundWeight);
  const float reach = float(tuning.surroundOffset);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const size_t i = out.Index(x, y);
      const float m = fine.magnitude.values[i];
      if (m <= 0) continue;
      const float located = std::min(contrast.values[i], gain * m);
      // The quieter of the two sides: a boundary beside a plain region is
      // not weakened by the texture on its other side; texture is busy on
      // both.
      const float nx = fine.gx.values[i] / m * reach, ny = fine.gy.values[i] / m * reach;
      const float quiet = std::min(Sample(surround, float(x) + nx, float(y) + ny), Sample(surround, float(x) - nx, float(y) - ny));
      out.values[i] = std::max(0.0f, located - weight * quiet);
    }
  return out;
}

}  // namespace boundary
