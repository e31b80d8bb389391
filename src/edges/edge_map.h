// Edge-map stage: reads the ROI's channels, optionally smooths a grey copy,
// and has the edge detector fill the images' edgeMap, edgeImageA and edgeImageB.
#ifndef MORVEND_EDGES_EDGE_MAP_H
#define MORVEND_EDGES_EDGE_MAP_H

#include "entry/smear_context.h"
#include "entry/stage_result.h"

namespace morvend {

// The edge map's two values, as the stage asks them of the detector.
constexpr uint8_t kNoEdgePixel = 0;
constexpr uint8_t kEdgePixel = 255;

// The detector's three ROI images, as views of the stage images that hold
// them: contour following may dilate the edge map in place, the route reads
// the two response planes.
struct EdgeImages {
  ByteImage edgeMap;     // kNoEdgePixel, or kEdgePixel at edge pixels
  ByteImage edgeImageA;  // the response large across a horizontal boundary
  ByteImage edgeImageB;  // the response large across a vertical one
};

// The filled images, or kMorvendAllocatorRefused, kMorvendDetectorFailed, or
// kMorvendFailure when a read, the conversion or the smoothing failed.
StageResult<EdgeImages> BuildEdgeMap(const SmearContext& context, StageImages& images);

// The settings the stage asks of the detector, on both paths (their
// reading is documented with the record).
EdgeDetectParams StageDetectParams();

}  // namespace morvend

#endif
