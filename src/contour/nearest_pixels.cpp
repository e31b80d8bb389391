/*
 * One pass over the window finds the pixel closest to the point for every label at once, so
 * regions need no scan of their own.
 */
#include "contour/nearest_pixels.h"

#include <cmath>

namespace morvend {

void FindNearestByLabel(const ByteImage& labels, IntRect window, IntPoint point,
                        NearestByLabel& nearest) {
  for (int32_t k = 0; k <= kMaxRegionLabel; ++k) {
    nearest.distance[k] = kNoRegionDistance;
    nearest.x[k] = -1;
    nearest.y[k] = -1;
  }
  for (int32_t y = window.y0; y < window.y1; ++y) {
    const uint8_t* row = labels.rows[y];
    const int64_t dy = int64_t(y) - point.y;
    for (int32_t x = window.x0; x < window.x1; ++x) {
      const uint8_t k = row[x];
      if (k == 0) continue;
      const int64_t dx = int64_t(x) - point.x;
      const float squared = RoundedFloat(static_cast<float>(dx * dx + dy * dy));
      const float d = RoundedFloat(std::sqrt(squared));
      // Strict, so a tie keeps the pixel scanned first: for point (5, 5), pixel (5, 3) beats (3,
      // 5), both at distance 2.
      if (d < nearest.distance[k]) {
        nearest.distance[k] = d;
        nearest.x[k] = x;
        nearest.y[k] = y;
      }
    }
  }
}

}  // namespace morvend
