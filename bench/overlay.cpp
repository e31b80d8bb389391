/*
 * Renders image regions into RGB panels and paints paths over them. The drawing functions take
 * image coordinates and convert them through the View, so a panel must be drawn on with the same
 * View that produced it. Later strokes overwrite earlier ones, and finished panels can then be
 * joined.
 */
#include "overlay.h"

#include <algorithm>
#include <cmath>

#include "accuracy_support.h"

namespace morvend::bench {
namespace {

void Plot(tool::Picture& panel, const View& view, Point2d p, Rgb colour) {
  // Flooring before the range check matters: -0.3 becomes -1 and is clipped, where a cast would
  // paint it in column 0.
  const int32_t x = int32_t(std::floor((p.x - view.x) / view.scale));
  const int32_t y = int32_t(std::floor((p.y - view.y) / view.scale));
  if (x < 0 || y < 0 || x >= panel.width || y >= panel.height) return;
  uint8_t* px = &panel.pixels[(size_t(y) * size_t(panel.width) + size_t(x)) * 3];
  px[0] = colour.r, px[1] = colour.g, px[2] = colour.b;
}

}  // namespace

tool::Picture ViewOf(host::MemoryImage& rgb, const View& view) {
  // Sizes truncate: a width of 101 at scale 2 gives 50 columns.
  tool::Picture panel{int32_t(view.w / view.scale), int32_t(view.h / view.scale), 3, {}};
  panel.pixels.assign(size_t(panel.width) * size_t(panel.height) * 3, 0);
  // The source pixels whose centres fall in the panel pixel's box.
  auto span = [&](int32_t i, int32_t origin, int32_t limit) {
    // At scale 1.5, panel pixel 0 takes source pixel 0 and panel pixel 1 takes 1 and 2; each box
    // starts where the previous one ends.
    const int32_t from = origin + int32_t(std::ceil(i * view.scale - 0.5));
    const int32_t to = std::max(from + 1, origin + int32_t(std::ceil((i + 1) * view.scale - 0.5)));
    // Clamping leaves at least one source pixel, so a view reaching past the image repeats its
    // border pixels.
    return std::pair{std::clamp(from, 0, limit - 1), std::clamp(to, 1, limit)};
  };
  for (int32_t y = 0; y < panel.height; ++y) {
    const auto [y0, y1] = span(y, view.y, rgb.Height());
    for (int32_t x = 0; x < panel.width; ++x) {
      const auto [x0, x1] = span(x, view.x, rgb.Width());
      for (int32_t c = 0; c < 3; ++c) {
        int32_t sum = 0, count = 0;
        for (int32_t sy = y0; sy < y1; ++sy)
          for (int32_t sx = x0; sx < x1; ++sx) sum += rgb.At(sx, sy, c), ++count;
        panel.pixels[(size_t(y) * size_t(panel.width) + size_t(x)) * 3 + size_t(c)] =
            uint8_t(sum / std::max(1, count));
      }
    }
  }
  return panel;
}

void DrawPolyline(tool::Picture& panel, const View& view, const std::vector<Point2d>& path, Rgb colour) {
  // Sampling at half a panel pixel keeps the line free of holes at any scale. Writing i + 1 < size
  // also keeps an empty path from wrapping around.
  for (size_t i = 0; i + 1 < path.size(); ++i)
    for (const Point2d& q : Densified({path[i], path[i + 1]}, 0.5 * view.scale)) Plot(panel, view, q, colour);
  if (path.size() == 1) Plot(panel, view, path[0], colour);
}

void DrawCrosses(tool::Picture& panel, const View& view, const std::vector<Point2d>& points, int32_t arm,
                 Rgb colour) {
  for (const Point2d& p : points)
    for (int32_t d = -arm; d <= arm; ++d) {
      // Multiplying by the scale makes `arm` a length in panel pixels: arm 3 spans about 7 of them
      // at any scale.
      Plot(panel, view, {p.x + d * view.scale, p.y}, colour);
      Plot(panel, view, {p.x, p.y + d * view.scale}, colour);
    }
}

tool::Picture SideBySide(const tool::Picture& left, const tool::Picture& right) {
  constexpr int32_t kGap = 4;
  tool::Picture out{left.width + kGap + right.width, std::max(left.height, right.height), 3, {}};
  // White fill shows in the gap and below the shorter panel.
  out.pixels.assign(size_t(out.width) * size_t(out.height) * 3, 255);
  // With a left panel 400 wide, the right one starts at column 404.
  for (const auto& [panel, x0] : {std::pair{&left, 0}, std::pair{&right, left.width + kGap}})
    for (int32_t y = 0; y < panel->height; ++y)
      std::copy_n(&panel->pixels[size_t(y) * size_t(panel->width) * 3], size_t(panel->width) * 3,
                  &out.pixels[(size_t(y) * size_t(out.width) + size_t(x0)) * 3]);
  return out;
}

}  // namespace morvend::bench
