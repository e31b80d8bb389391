// The strokes of the whole-call benchmarks: along the top of the speed
// scene's disc, for ROI sides 400, 800 and 1600.
#ifndef MORVEND_BENCH_SPEED_STROKES_H
#define MORVEND_BENCH_SPEED_STROKES_H

#include <cmath>
#include <cstdint>

#include "morvend.h"

namespace morvend::bench {

struct Layout {
  int32_t image;   // image side
  int32_t stroke;  // stroke length along the disc's top
};

// ROI side 400 (clamped by the image), 800 (minimum reach) and 1600.
inline Layout LayoutFor(int32_t roi) {
  if (roi == 400) return {400, 150};
  if (roi == 800) return {1000, 300};
  return {1800, 800};
}

// The point of the disc's top at `dx` pixels from its centre line.
inline IntPoint OnTop(int32_t side, double dx) {
  const double cx = side / 2.0, cy = side / 2.0 + side * 0.3, r = side * 0.3;
  return {int32_t(std::lround(cx + dx)), int32_t(std::lround(cy - std::sqrt(r * r - dx * dx)))};
}

// The stroke measured on ROI `roi`; `lead` pixels before its start for a
// stroke that ends where it begins.
inline SmearParams SpeedStroke(int32_t roi, bool greyEdges, double lead = 0.0) {
  const Layout layout = LayoutFor(roi);
  const double half = layout.stroke / 2.0;
  const IntPoint from = OnTop(layout.image, -half - lead);
  const IntPoint to = lead > 0.0 ? OnTop(layout.image, -half) : OnTop(layout.image, half);
  return SmearParams{from, to, uint8_t(greyEdges), 0, 0, 0, 6, 10};
}

}  // namespace morvend::bench

#endif
