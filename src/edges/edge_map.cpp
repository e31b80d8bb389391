/*
 * Runs the edge detector over the ROI and hands its three images on as a stage result. DetectEdges
 * reads the channels, then either passes them directly to the detector or converts them to grey,
 * smooths that and passes the single smoothed plane. Both routes meet in Detect, so they share the
 * same settings and output images. Failures travel as integer codes until BuildEdgeMap wraps them.
 */
#include "edges/edge_map.h"

#include "edges/channel_intake.h"
#include "edges/grid_smoother.h"

namespace morvend {
namespace {

// The detector's two reserved arguments, never read by it.
constexpr int32_t kReservedArgument = 0;

// Returns the detector's own code, which callers translate to a stage code. The parameters are a
// fresh local copy for each call, passed by address.
int32_t Detect(const SmearContext& context, StageImages& images, uint8_t** planes,
               int32_t planeCount) {
  EdgeDetectParams params = StageDetectParams();
  return context.Ix_ImageEdgesDetect(planes, planeCount, context.roiWidth, context.roiHeight,
                                     images.edgeMap.Block(), images.edgeImageA.Block(),
                                     images.edgeImageB.Block(), kReservedArgument, context.allocator,
                                     &params, context.detectorOption != 0, kReservedArgument);
}

int32_t DetectOnChannels(const SmearContext& context, StageImages& images) {
  try {
    return Detect(context, images, images.channelPlanes.rows, context.channelCount) == kZemborOk
               ? kMorvendOk
               : kMorvendDetectorFailed;
  } catch (...) {
    return kMorvendDetectorFailed;
  }
}

// Smooths the grey image into the smoothed image and detects on that.
int32_t DetectOnSmoothedGrey(const SmearContext& context, StageImages& images,
                             GreyBuffers& buffers) {
  // The try block spans smoothing and detection, so an exception from the detector is reported
  // here as kMorvendFailure, whereas DetectOnChannels reports kMorvendDetectorFailed.
  try {
    GridSmoother smoother;
    if (!smoother.Load(buffers.grey().rows, context.roiWidth, context.roiHeight))
      return kMorvendFailure;
    smoother.Smooth(kSpaceSampling, kRangeSampling);
    smoother.Store(buffers.smoothed());
    uint8_t* planes[1] = {buffers.smoothed().Block()};
    return Detect(context, images, planes, 1) == kZemborOk ? kMorvendOk : kMorvendDetectorFailed;
  } catch (...) {
    return kMorvendFailure;  // memory exhausted while smoothing, or the detector threw
  }
}

int32_t DetectEdges(const SmearContext& context, StageImages& images) {
  // Reading comes before the detector check, so a refused read is reported as kMorvendFailure even
  // when there is no detector.
  if (!ReadChannels(context, images.channelPlanes)) return kMorvendFailure;
  if (context.Ix_ImageEdgesDetect == nullptr) return kMorvendDetectorFailed;
  if (!context.greyEdges) return DetectOnChannels(context, images);

  // Lives until this function returns, keeping the smoothed plane valid while the detector reads
  // it and freeing everything on each exit.
  GreyBuffers buffers(context.allocator);
  if (!buffers.Allocate(context.roiWidth, context.roiHeight)) return kMorvendAllocatorRefused;
  if (!ConvertToGrey(context, images.channelPlanes, buffers)) return kMorvendFailure;
  return DetectOnSmoothedGrey(context, images, buffers);
}

}  // namespace

// Value-initialisation zeroes any field not assigned below.
EdgeDetectParams StageDetectParams() {
  EdgeDetectParams params{};
  params.channelLimit = 0;
  params.lowFraction = 0.3;
  params.thresholdMode = 0;
  params.highFraction = 0.5;
  params.minimumChainLength = -1;
  params.smoothingRadius = -1;
  params.backgroundValue = kNoEdgePixel;
  params.edgeValue = kEdgePixel;
  params.lowThreshold = 25;
  params.highThreshold = 200;
  return params;
}

StageResult<EdgeImages> BuildEdgeMap(const SmearContext& context, StageImages& images) {
  // Any nonzero code becomes a StageFailure, so success has to be zero.
  if (int32_t code = DetectEdges(context, images)) return StageFailure{code};
  return EdgeImages{images.edgeMap, images.edgeImageA, images.edgeImageB};
}

}  // namespace morvend
