// The edge detector of Zembor_MorvendEdge.dll: it marks where one region
// meets another, not every change of intensity.
//
// The passes, each a function over typed planes that returns its own output:
//   1. EstimateNoise: the planes' noise, for the thresholds' floors;
//   2. GaussianSmooth: each plane at the fine scale, where edges are located;
//   3. ColourGradient: per pixel the gradient of the strongest plane;
//   4. RegionContrast: the gradient at the region scale, along the fine
//      gradient's direction (texture averages out there, boundaries stay);
//   5. SurroundEnergy: the mean fine gradient round each pixel;
//   6. LocatedContrast and BoundaryStrength: region contrast located at the
//      fine edge, less a share of the surround's energy;
//   7. Ridges: its maxima across the edge;
//   8. ChooseThresholds: hysteresis thresholds from the region's own
//      strengths, above floors from the noise;
//   9. TraceChains: hysteresis, short chains dropped;
//  10. ThinChains, ExtendChainEnds and CloseGaps: one pixel wide, chain
//      ends carried along the strength's ridge to the next chain, small
//      gaps at bends and junctions closed;
//  11. DetachWeakBranches: texture hanging off a boundary cut loose;
//  12. WidenAlongStrength: bands round the chains where strength stays;
//  13. CloseSmallGaps: the map's gaps of a few pixels closed;
//  14. CrackResponses: the two response planes for the path costs;
//  15. PeakAcrossCracks: each edge's crack the cheapest across its band;
//  16. SmoothAlongEdges: each response averaged along its edge, so that
//      the ridge's steps with the noise do not become corners of the path;
//  17. StrongAlongChains and OpenEverywhere: the kept chains strong to the
//      path costs, and no pixel without a response.
// Every constant lives in Tuning (tuning.h). Nothing depends on the size of
// the image beyond its pixels: the detector knows nothing of the pen.
#ifndef BOUNDARY_BOUNDARY_DETECTOR_H
#define BOUNDARY_BOUNDARY_DETECTOR_H

#include "plane.h"
#include "responses.h"
#include "thresholds.h"
#include "tuning.h"

namespace boundary {

struct DetectorOutput {
  FloatPlane strength;
  Thresholds thresholds;
  BytePlane edges;  // 1 at edge pixels
  ResponsePlanes responses;
};

DetectorOutput Detect(const uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                      const Tuning& tuning);

}  // namespace boundary

#endif
