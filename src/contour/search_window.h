// The search window: where contour following looks for edge regions around
// one point of the stroke.
#ifndef MORVEND_CONTOUR_SEARCH_WINDOW_H
#define MORVEND_CONTOUR_SEARCH_WINDOW_H

#include <cstdint>

#include "morvend.h"

namespace morvend {

// Columns x - mode ... x + mode and rows y - mode ... y + mode, clipped to
// the ROI, as a half-open rectangle. Four zeros when nothing of it lies
// inside the ROI: there is then no window.
IntRect SearchWindow(int32_t x, int32_t y, int32_t mode, int32_t roiWidth, int32_t roiHeight);

inline bool IsNoWindow(const IntRect& window) {
  return window.x0 == 0 && window.y0 == 0 && window.x1 == 0 && window.y1 == 0;
}

}  // namespace morvend

#endif
