/*
 * Averages each pixel's two responses with those one step either way along its edge. The pass
 * starts from a copy of the input, and the pixel function reads the input alone and writes only
 * its own pixel, so the visiting order does not matter.
 */
#include "along_edges.h"

#include <algorithm>

#include "kernels.h"

namespace boundary {

void SmoothAlongEdgesPixel(const ResponsePlanes& responses, const Gradient& fine, int32_t x, int32_t y,
                           ResponsePlanes& out) {
  const uint8_t a = responses.a.At(x, y), b = responses.b.At(x, y);
  const float gx = fine.gx.At(x, y), gy = fine.gy.At(x, y);
  if ((a == 0 && b == 0) || (gx == 0 && gy == 0)) return;
  const float gx2 = gx * gx, gy2 = gy * gy;
  // A gradient of (1, 2) gives sx = -1, as 3 * 4 >= 1, and sy = 0, as 3 * 1 < 4: a horizontal
  // step.
  const int32_t sx = 3 * gy2 >= gx2 ? (gy > 0 ? -1 : 1) : 0;
  const int32_t sy = 3 * gx2 >= gy2 ? (gx > 0 ? 1 : -1) : 0;
  int32_t sumA = a, sumB = b, count = 1;
  for (const int32_t k : {-1, 1}) {
    const int32_t px = x + k * sx, py = y + k * sy;
    if (!responses.a.Inside(px, py)) continue;
    sumA += responses.a.At(px, py), sumB += responses.b.At(px, py), ++count;
  }
  const int32_t meanA = (sumA + count / 2) / count, meanB = (sumB + count / 2) / count;
  // Responses of 1, 0 and 0 average to (1 + 1) / 3 = 0, which would close an open pixel.
  out.a.At(x, y) = uint8_t(a ? std::max(1, meanA) : meanA);
  out.b.At(x, y) = uint8_t(b ? std::max(1, meanB) : meanB);
}

ResponsePlanes SmoothAlongEdges(const ResponsePlanes& responses, const Gradient& fine) {
#if BOUNDARY_VECTOR_KERNELS
  return SmoothAlongEdgesSse2(responses, fine);
#else
  return SmoothAlongEdgesScalar(responses, fine);
#endif
}

ResponsePlanes SmoothAlongEdgesScalar(const ResponsePlanes& responses, const Gradient& fine) {
  ResponsePlanes out = responses;
  for (int32_t y = 0; y < responses.a.height; ++y)
    for (int32_t x = 0; x < responses.a.width; ++x) SmoothAlongEdgesPixel(responses, fine, x, y, out);
  return out;
}

}  // namespace boundary
