#include "route/blocking_mask.h"

#include <cstring>

namespace morvend {

bool BuildBlockingMask(SmearContext& context, const std::vector<IntPoint>& /*joinPoints*/,
                       Point2d /*start*/, ByteImage& mask) {
  if (!AllocateImage(context.allocator, mask, context.roiWidth, context.roiHeight)) return false;
  std::memset(mask.Block(), 0, size_t(context.roiArea));
  return true;
}

}  // namespace morvend
