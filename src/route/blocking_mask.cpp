#include "route/blocking_mask.h"

#include <algorithm>
#include <cstring>

namespace morvend {
namespace {

// Join points closer to the start than this (squared) stay open, so the new
// segment can leave the existing path where it ends: about 4.24 pixels when
// the map came from the smoothed grey image or the detector's option, 7.07
// otherwise.
constexpr double kKeepClearRadius2Narrow = 18.0;
constexpr double kKeepClearRadius2Wide = 50.0;
// Each blocked join point blocks a (2c+1) x (2c+1) square: 7 x 7 with the
// detector's option 1, else the point alone.
constexpr int32_t kBlockHalfWidthWithOption = 3;
constexpr int32_t kBlockHalfWidth = 0;
constexpr uint8_t kOptionWideBlocks = 1;

double KeepClearRadius2(const SmearContext& context) {
  return (context.greyEdges != 0 || context.detectorOption != 0) ? kKeepClearRadius2Narrow
                                                                 : kKeepClearRadius2Wide;
}

int32_t BlockHalfWidth(const SmearContext& context) {
  return context.detectorOption == kOptionWideBlocks ? kBlockHalfWidthWithOption : kBlockHalfWidth;
}

}  // namespace

StageResult<ScopedByteImage> BuildBlockingMask(const SmearContext& context,
                                               const std::vector<IntPoint>& joinPoints,
                                               Point2d start) {
  ScopedByteImage mask(context.allocator);
  if (!mask.Allocate(context.roiWidth, context.roiHeight)) return StageFailure{kMorvendFailure};
  const int32_t width = context.roiWidth, height = context.roiHeight;
  ByteImage& image = mask.get();
  std::memset(image.Block(), kMaskOpen, size_t(width) * size_t(height));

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
        image.At(column, row) = kMaskBlocked;
      }
    }
  }
  return mask;
}

}  // namespace morvend
