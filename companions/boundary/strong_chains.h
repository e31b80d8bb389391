// The chains the detector kept read strong to the pen's path costs.
//
// The path stage makes a crack strong when its magnitude reaches the
// largest magnitude of the region over kStrongCrackRatio, and charges a weak
// one ten times as much. A boundary dips below that level where it meets
// another edge, where it blurs, and across the gaps the chain passes
// closed; a path that meets such a dip goes round it along any strong edge
// nearby, however far. So every pixel of a kept chain, and the pixel that
// joins each diagonal step of it to the next, is raised to the strong level,
// its direction kept. Pixels off the chains keep their response.
#ifndef BOUNDARY_STRONG_CHAINS_H
#define BOUNDARY_STRONG_CHAINS_H

#include "gradient.h"
#include "responses.h"

namespace boundary {

// `chains`: 1 at chain pixels, one pixel wide. The least magnitude that
// reads strong beside the planes' largest, plus `margin`.
// StrongAlongChainsScalar is the definition, a pixel at a time;
// StrongAlongChains finds the corners sixteen pixels at a time and lifts
// four at a time (SSE2), equal to it bit for bit.
ResponsePlanes StrongAlongChains(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                 int32_t margin);
ResponsePlanes StrongAlongChainsScalar(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                       int32_t margin);

}  // namespace boundary

#endif
