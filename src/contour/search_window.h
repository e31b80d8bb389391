// The search window: where contour following looks for edge regions around
// one point of the stroke.
#ifndef MORVEND_CONTOUR_SEARCH_WINDOW_H
#define MORVEND_CONTOUR_SEARCH_WINDOW_H

#include <cstdint>

#include "morvend.h"

namespace morvend {

// The mode contour following asks for around the start of a stroke that
// continues a path. Every other mode is the window's half-size in pixels
// (the call context's `windowMode`, 10, around a first stroke's start and
// around every stroke's end).
constexpr int32_t kContinuationMode = 3;
// The continuation window's half-size. A hand-placed continuation starts up
// to about 6 px from the path's end; the edge pixel the path ended on may lie
// a pixel or so further, so 8 (a 17 x 17 window) still reaches it. The region
// nearest both stroke ends is chosen as for a first stroke, and the blocking
// of the path's tail keeps the new route from running back along it.
constexpr int32_t kContinuationHalfSize = 8;

// The half-size of the window that `mode` asks for.
constexpr int32_t WindowHalfSize(int32_t mode) {
  return mode == kContinuationMode ? kContinuationHalfSize : mode;
}

// Columns x - h ... x + h and rows y - h ... y + h for the half-size h of
// `mode`, clipped to the ROI, as a half-open rectangle. Four zeros when
// nothing of it lies inside the ROI: there is then no window.
IntRect SearchWindow(int32_t x, int32_t y, int32_t mode, int32_t roiWidth, int32_t roiHeight);

inline bool IsNoWindow(const IntRect& window) {
  return window.x0 == 0 && window.y0 == 0 && window.x1 == 0 && window.y1 == 0;
}

}  // namespace morvend

#endif
