#include "map_closing.h"

#include <algorithm>
#include <vector>

namespace boundary {
namespace {

// The largest (grow) or smallest (shrink) value over a square of `radius`
// round each pixel, rows then columns, over the part of the square inside
// the plane: the closing neither adds a band along the plane's borders nor
// loses the gaps it closes there.
BytePlane SquareFilter(const BytePlane& in, int32_t radius, bool grow) {
  const int32_t w = in.width, h = in.height;
  BytePlane rows(w, h), out(w, h);
  auto pick = [grow](uint8_t a, uint8_t b) { return grow ? std::max(a, b) : std::min(a, b); };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v = in.At(x, y);
      for (int32_t nx = std::max(0, x - radius); nx <= std::min(w - 1, x + radius); ++nx) v = pick(v, in.At(nx, y));
      rows.At(x, y) = v;
    }
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t v = rows.At(x, y);
      for (int32_t ny = std::max(0, y - radius); ny <= std::min(h - 1, y + radius); ++ny) v = pick(v, rows.At(x, ny));
      out.At(x, y) = v;
    }
  return out;
}

}  // namespace

BytePlane CloseSmallGaps(const BytePlane& map, int32_t radius) {
  if (radius <= 0) return map;
  BytePlane out = SquareFilter(SquareFilter(map, radius, true), radius, false);
  for (size_t i = 0; i < out.values.size(); ++i) out.values[i] |= map.values[i];
  return out;
}

ResponsePlanes OpenEverywhere(const ResponsePlanes& responses) {
  ResponsePlanes out = responses;
  for (size_t i = 0; i < out.a.values.size(); ++i)
    if (out.a.values[i] == 0 && out.b.values[i] == 0) out.a.values[i] = out.b.values[i] = 1;
  return out;
}

}  // namespace boundary
