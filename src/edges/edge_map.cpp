#include "edges/edge_map.h"

#include "edges/channel_intake.h"
#include "edges/grid_smoother.h"

namespace morvend {
namespace {

// The settings the stage asks of the detector, on both paths (their
// reading is documented with the record).
EdgeDetectParams StageDetectParams() {
  EdgeDetectParams params{};
  params.channelLimit = 0;
  params.lowFraction = 0.3;
  params.thresholdMode = 0;
  params.highFraction = 0.5;
  params.minimumChainLength = -1;
  params.smoothingRadius = -1;
  params.backgroundValue = 0;
  params.edgeValue = 255;
  params.lowThreshold = 25;
  params.highThreshold = 200;
  return params;
}

int32_t Detect(SmearContext& context, uint8_t** planes, int32_t planeCount) {
  EdgeDetectParams params = StageDetectParams();
  return context.Ix_ImageEdgesDetect(planes, planeCount, context.roiWidth, context.roiHeight,
                                     context.edgeMap.Block(), context.edgeImageA.Block(),
                                     context.edgeImageB.Block(), 0, context.allocator, &params,
                                     context.detectorOption != 0, 0);
}

int32_t DetectOnChannels(SmearContext& context) {
  try {
    return Detect(context, context.channelPlanes.rows, context.channelCount) == 0 ? 0 : 3;
  } catch (...) {
    return 3;
  }
}

// Smooths the grey image into the smoothed image and detects on that.
int32_t DetectOnSmoothedGrey(SmearContext& context, GreyBuffers& buffers) {
  try {
    GridSmoother smoother;
    if (!smoother.Load(buffers.grey().rows, context.roiWidth, context.roiHeight, 1)) return 7;
    smoother.Smooth(kSpaceSampling, kRangeSampling);
    smoother.Store(buffers.smoothed());
    uint8_t* planes[1] = {buffers.smoothed().Block()};
    return Detect(context, planes, 1) == 0 ? 0 : 3;
  } catch (...) {
    return 7;  // memory exhausted while smoothing, or the detector threw
  }
}

}  // namespace

int32_t BuildEdgeMap(SmearContext& context) {
  if (!ReadChannels(context)) return 7;
  if (context.Ix_ImageEdgesDetect == nullptr) return 3;
  if (!context.greyEdges) return DetectOnChannels(context);

  GreyBuffers buffers(context.allocator);
  if (!buffers.Allocate(context.roiWidth, context.roiHeight)) return 2;
  if (!ConvertToGrey(context, buffers)) return 7;
  return DetectOnSmoothedGrey(context, buffers);
}

}  // namespace morvend
