#include "map_closing.h"

#include <algorithm>
#include <vector>

namespace boundary {
namespace {

// The largest (grow) or smallest (shrink) value over a square of `radius`
// round each pixel, rows then columns, over the part of the square inside
// the plane: the closing neither adds a band along the plane's borders nor
// loses the gaps it closes there. The values are 0 and 1, so the largest is
// an or and the smallest an and; what lies outside the plane is the value
// that changes neither (0 for or, 1 for and).
BytePlane SquareFilter(const BytePlane& in, int32_t radius, bool grow) {
  const int32_t w = in.width, h = in.height;
  const uint8_t outside = grow ? 0 : 1;
  BytePlane rows(w, h), out(w, h);
  std::vector<uint8_t> padded(size_t(w) + 2 * size_t(radius), outside);
  for (int32_t y = 0; y < h; ++y) {
    std::copy(in.Row(y), in.Row(y) + w, padded.begin() + radius);
    uint8_t* row = rows.Row(y);
    std::copy(padded.begin(), padded.begin() + w, row);
    for (int32_t d = 1; d <= 2 * radius; ++d) {
      const uint8_t* shifted = padded.data() + d;
      if (grow)
        for (int32_t x = 0; x < w; ++x) row[x] |= shifted[x];
      else
        for (int32_t x = 0; x < w; ++x) row[x] &= shifted[x];
    }
  }
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = out.Row(y);
    std::copy(rows.Row(y), rows.Row(y) + w, row);
    for (int32_t ny = std::max(0, y - radius); ny <= std::min(h - 1, y + radius); ++ny) {
      const uint8_t* other = rows.Row(ny);
      if (grow)
        for (int32_t x = 0; x < w; ++x) row[x] |= other[x];
      else
        for (int32_t x = 0; x < w; ++x) row[x] &= other[x];
    }
  }
  return out;
}

}  // namespace

BytePlane CloseSmallGaps(const BytePlane& map, int32_t radius) {
  // A closing keeps every pixel it is given: each one's square lay wholly in
  // the grown map.
  if (radius <= 0) return map;
  return SquareFilter(SquareFilter(map, radius, true), radius, false);
}

ResponsePlanes OpenEverywhere(ResponsePlanes responses) {
  // Without a branch, so that the compiler makes vector code of it.
  uint8_t* const a = responses.a.values.data();
  uint8_t* const b = responses.b.values.data();
  const size_t size = responses.a.values.size();
  for (size_t i = 0; i < size; ++i) {
    const uint8_t none = uint8_t((a[i] | b[i]) == 0);
    a[i] |= none, b[i] |= none;
  }
  return responses;
}

}  // namespace boundary
