// Drawing paths over images, for people to look at what a trace did.
#ifndef MORVEND_BENCH_OVERLAY_H
#define MORVEND_BENCH_OVERLAY_H

#include <cstdint>
#include <vector>

#include "image_io.h"
#include "morvend.h"
#include "reference_host.h"

namespace morvend::bench {

struct Rgb {
  uint8_t r, g, b;
};

// A part of an image, shrunk `scale` times (box-averaged).
struct View {
  int32_t x = 0, y = 0, w = 0, h = 0;
  double scale = 1;
};

tool::Picture ViewOf(host::MemoryImage& rgb, const View& view);
// Points given in image coordinates; the polyline is joined point to point,
// so that a jump shows as a straight line.
void DrawPolyline(tool::Picture& panel, const View& view, const std::vector<Point2d>& path, Rgb colour);
void DrawCrosses(tool::Picture& panel, const View& view, const std::vector<Point2d>& points, int32_t arm,
                 Rgb colour);
tool::Picture SideBySide(const tool::Picture& left, const tool::Picture& right);

}  // namespace morvend::bench

#endif
