#include "route/blocking_mask.h"

#include <algorithm>
#include <cstring>

namespace morvend {
namespace {

// Join points closer to the start than this (squared) stay open, so the new
// segment can leave the existing path where it ends.
double KeepClearRadius2(const SmearContext& context) {
  return (context.greyEdges != 0 || context.detectorOption != 0) ? 18.0 : 50.0;
}

// Each blocked join point blocks a (2c+1)x(2c+1) square.
int32_t BlockHalfWidth(const SmearContext& context) {
  return context.detectorOption == 1 ? 3 : 0;
}

}  // namespace

bool BuildBlockingMask(const SmearContext& context, const std::vector<IntPoint>& joinPoints,
                       Point2d start, ByteImage& mask) {
  if (!AllocateImage(context.allocator, mask, context.roiWidth, context.roiHeight)) return false;
  const int32_t width = context.roiWidth, height = context.roiHeight;
  std::memset(mask.Block(), 0, size_t(width) * size_t(height));

  const double keepClear2 = KeepClearRadius2(context);
  const int32_t c = BlockHalfWidth(context);
  for (const IntPoint& p : joinPoints) {
    const double dx = double(p.x) - start.x, dy = double(p.y) - start.y;
    if (dx * dx + dy * dy < keepClear2) continue;
    // Parts of the square past the border fold onto the border row or
    // column, so every write stays inside the mask.
    for (int32_t oy = -c; oy <= c; ++oy) {
      const auto row = int32_t(std::clamp(int64_t(p.y) + oy, int64_t(0), int64_t(height - 1)));
      for (int32_t ox = -c; ox <= c; ++ox) {
        const auto column = int32_t(std::clamp(int64_t(p.x) + ox, int64_t(0), int64_t(width - 1)));
        mask.At(column, row) = 1;
      }
    }
  }
  return true;
}

}  // namespace morvend
