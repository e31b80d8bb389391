#include "contour/search_window.h"

#include <algorithm>

namespace morvend {

IntRect SearchWindow(int32_t x, int32_t y, int32_t mode, int32_t roiWidth, int32_t roiHeight) {
  const int64_t half = WindowHalfSize(mode);
  // 64-bit, so that points or sizes near the int32 limits cannot overflow.
  const int64_t x0 = std::max<int64_t>(0, int64_t(x) - half);
  const int64_t y0 = std::max<int64_t>(0, int64_t(y) - half);
  const int64_t x1 = std::min<int64_t>(roiWidth, int64_t(x) + half + 1);
  const int64_t y1 = std::min<int64_t>(roiHeight, int64_t(y) + half + 1);
  if (x0 >= x1 || y0 >= y1) return IntRect{0, 0, 0, 0};
  return IntRect{int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1)};
}

}  // namespace morvend
