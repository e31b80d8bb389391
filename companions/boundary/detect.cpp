// Ix_ImageEdgesDetect: the passes of the detector in order, each with its
// own output (boundary_detector.h says what each one is for).
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "along_edges.h"
#include "boundary_detector.h"
#include "boundary_strength.h"
#include "chains.h"
#include "crack_peaks.h"
#include "gradient.h"
#include "map_closing.h"
#include "noise.h"
#include "responses.h"
#include "ridges.h"
#include "smoothing.h"
#include "strong_chains.h"
#include "thresholds.h"
#include "tuning.h"
#include "zembor_edge.h"

namespace boundary {

// Two results branch from one strength plane: ridges, thresholds and chains lead to out.edges,
// while the crack responses, which also need the high threshold and the chains, come last.
DetectorOutput Detect(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                      const Tuning& tuning) {
  DetectorOutput out;
  const double noise = EstimateNoise(planes, planeCount, width, height);
  std::vector<FloatPlane> smoothed;
  for (int32_t c = 0; c < planeCount; ++c)
    smoothed.push_back(GaussianSmoothBytes(planes[c], width, height, tuning.fineSigma));
  const Gradient fine = ColourGradient(smoothed, tuning.fineSigma);
  // Each plane is let go once the last pass that reads it is done, so that
  // the passes after it take its memory rather than fresh pages.
  FloatPlane surround = SurroundEnergy(fine, tuning);
  out.strength =
      BoundaryStrength(fine, LocatedContrast(fine, RegionContrast(smoothed, fine, tuning), tuning), surround, tuning);
  BytePlane ridges = Ridges(out.strength, fine);
  // The noise is measured on the unsmoothed planes, so NoiseResponse converts it for fineSigma
  // before it is set against strengths taken from smoothed ones.
  out.thresholds = ChooseThresholds(out.strength, ridges, noise * NoiseResponse(tuning.fineSigma), tuning);
  ChainPlanes chains = ChainMap(out.strength, ridges, out.thresholds, tuning);
  ridges = BytePlane();
  out.edges = CloseSmallGaps(chains.map, tuning.mapClosingRadius);
  // Only the map is let go here; chains.chains is still read by StrongAlongChains below.
  chains.map = BytePlane();
  const double scale = tuning.responseScaleOfHigh * out.thresholds.high;
  const bool local = tuning.responseLocalGain > 0;
  // The surround is moved from, so this has to stay after BoundaryStrength, its other reader.
  // Without local gain the plane is empty and the responses get a null pointer instead.
  const FloatPlane gain = local ? TextureScaleGain(std::move(surround), scale, tuning) : FloatPlane();
  ResponsePlanes responses = PeakedCrackResponses(smoothed, tuning.fineSigma, fine, out.strength, scale,
                                                  local ? &gain : nullptr, tuning.responsePeakDepth,
                                                  tuning.responsePeakReach);
  if (tuning.responseAlongEdges) responses = SmoothAlongEdges(responses, fine);
  // A negative margin switches this pass off; a margin of 0 still runs it.
  if (tuning.strongChainMargin >= 0)
    responses = StrongAlongChains(std::move(responses), chains.chains, fine, tuning.strongChainMargin);
  // Last, so that no later pass can close a pixel again: responses 0 and 0 become 1 and 1, while 0
  // and 40 stay as they are.
  out.responses = OpenEverywhere(std::move(responses));
  return out;
}

}  // namespace boundary

extern "C" MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t** planes, int32_t channelCount, int32_t width,
                                                      int32_t height, uint8_t* edgeMap, uint8_t* edgeImageA,
                                                      uint8_t* edgeImageB, int32_t /*reserved8*/,
                                                      HostAllocator* allocator, EdgeDetectParams* params,
                                                      bool option, int32_t /*reserved12*/) {
  // Checked before the record behind `params` is read by TuningFrom.
  if (!DetectorArgumentsValid(planes, channelCount, width, height, edgeMap, edgeImageA, edgeImageB, params))
    return kZemborBadArgument;
  boundary::Tuning tuning;
  if (!boundary::TuningFrom(*params, option, tuning)) return kZemborBadRecord;
  try {
    // Declared ahead of `out`, so that the planes in `out` are destroyed while this scope still
    // stands.
    const boundary::PlaneMemoryScope memory(allocator);
    // A limit of 0 means all channels; a limit of 3 takes 3 planes of 4, and 1 of 1.
    const int32_t planeCount = tuning.planeLimit == 0 ? channelCount : std::min(channelCount, tuning.planeLimit);
    const boundary::DetectorOutput out = boundary::Detect(planes, planeCount, width, height, tuning);
    // The values in locals: a store of a byte may alias them, and the loop
    // would read them again for every pixel.
    const uint8_t edge = tuning.edgeValue, background = tuning.backgroundValue;
    const uint8_t* const edges = out.edges.values.data();
    const size_t pixels = out.edges.values.size();
    for (size_t i = 0; i < pixels; ++i) edgeMap[i] = edges[i] ? edge : background;
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    // The host's buffers are filled as width * height bytes without padding between rows.
    if (pixels > 0) {
      std::memcpy(edgeImageA, out.responses.a.values.data(), pixels);
      std::memcpy(edgeImageB, out.responses.b.values.data(), pixels);
    }
    return kZemborOk;
  } catch (...) {
    // No exception may cross the C interface, so whatever is thrown above ends as this code. The
    // output buffers are written only after Detect returns, so a throw inside it leaves them
    // untouched.
    return kZemborNoMemory;
  }
}
