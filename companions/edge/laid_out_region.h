// The regions the pen hands the detector. It lays each one out as a square
// round the stroke's middle, 2e pixels a side with e at least 400 and at
// least the stroke's extent, and clips it to the photograph. A square of at
// least kLaidOutSide pixels is therefore such a region whole, and its
// stroke runs in the middle half of it; any other image (a clipped region)
// may hold its stroke anywhere.
#ifndef ZEMBOR_LAID_OUT_REGION_H
#define ZEMBOR_LAID_OUT_REGION_H

#include <cstdint>

namespace zembor {

constexpr int32_t kLaidOutSide = 800;

inline bool LaidOutWhole(int32_t width, int32_t height) { return width == height && width >= kLaidOutSide; }

// Half the side of the middle half of a region laid out whole.
inline int32_t MiddleHalfReach(int32_t side) { return side / 4; }

}  // namespace zembor

#endif
