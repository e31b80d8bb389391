// Edge-map stage: reads the ROI's channels, optionally smooths a grey copy,
// and has the edge detector fill the images' edgeMap, edgeImageA and edgeImageB.
#ifndef MORVEND_EDGES_EDGE_MAP_H
#define MORVEND_EDGES_EDGE_MAP_H

#include "entry/smear_context.h"

namespace morvend {

// kMorvendOk, or kMorvendAllocatorRefused, kMorvendDetectorFailed, or
// kMorvendFailure when a read, the conversion or the smoothing failed.
int32_t BuildEdgeMap(const SmearContext& context, StageImages& images);

// The settings the stage asks of the detector, on both paths (their
// reading is documented with the record).
EdgeDetectParams StageDetectParams();

}  // namespace morvend

#endif
