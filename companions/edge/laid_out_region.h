// The regions the pen hands the detector. It lays each one out as a square
// round the stroke's middle, 2e pixels a side, with e the larger of 400 and
// twice the stroke's half-extent on either axis, and clips it to the
// photograph. A square of at least kLaidOutSide pixels is therefore such a
// region whole, its stroke in the middle half of it, unless a long stroke's
// region was clipped to a square (a square photograph no larger than 2e); any
// other image (a clipped region) may hold its stroke anywhere.
//
// A square of exactly kLaidOutSide pixels is the region of a stroke of at
// most 400 pixels either way, the common case, away from the photograph's
// sides; only a longer stroke on a photograph of exactly that size gives one
// otherwise. Larger squares all come from long strokes.
#ifndef ZEMBOR_LAID_OUT_REGION_H
#define ZEMBOR_LAID_OUT_REGION_H

#include <cstdint>

namespace zembor {

constexpr int32_t kLaidOutSide = 800;

inline bool LaidOutWhole(int32_t width, int32_t height) { return width == height && width >= kLaidOutSide; }

inline bool ShortStrokeRegion(int32_t width, int32_t height) { return width == kLaidOutSide && height == kLaidOutSide; }

// Half the side of the middle half of a region laid out whole.
inline int32_t MiddleHalfReach(int32_t side) { return side / 4; }

// A rectangle of an image, half-open.
struct ImageWindow {
  int32_t x0, x1, y0, y1;
  int32_t Width() const { return x1 - x0; }
};

inline ImageWindow WholeImage(int32_t width, int32_t height) { return {0, width, 0, height}; }

// The square of `reach` round the middle of a square of `side`.
inline ImageWindow MiddleSquare(int32_t side, int32_t reach) {
  const int32_t middle = side / 2;
  return {middle - reach, middle + reach, middle - reach, middle + reach};
}

}  // namespace zembor

#endif
