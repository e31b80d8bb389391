// The response planes peaked across each edge.
//
// The responses are scaled so that a boundary reads strong beside a much
// stronger edge, and that scale saturates: on a clear edge the cracks one
// and two pixels to either side read as high as the crack on the edge, or
// higher where the texture gain dips at the edge itself, so the path drifts
// across the band. This pass weakens each crack by how far its crack
// difference falls below the largest one near it across the edge: A (the
// horizontal cracks) against the cracks above and below it in its column,
// B (the vertical cracks) against those left and right in its row, both on
// the fine-smoothed planes' differences, which do not saturate. The crack
// on the edge keeps its response and is the cheapest again.
#ifndef BOUNDARY_CRACK_PEAKS_H
#define BOUNDARY_CRACK_PEAKS_H

#include <cstdint>
#include <vector>

#include "plane.h"
#include "responses.h"

namespace boundary {

// Each response times 1 - depth (1 - d / largest), d its crack difference
// and largest the largest within `reach` cracks across (d itself among
// them); a response that was open stays at least 1, one that was closed
// stays closed. depth 0 leaves the responses as they are.
// PeakAcrossCracksScalar is the definition, pixel by pixel;
// PeakAcrossCracks runs its vector kernel, equal to it bit for bit.
ResponsePlanes PeakAcrossCracks(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed, double depth,
                                int32_t reach);
ResponsePlanes PeakAcrossCracksScalar(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed,
                                      double depth, int32_t reach);

// One response weakened by its crack difference `d` against `largest`.
uint8_t PeakedResponse(uint8_t response, float d, float largest, float depth);

#ifdef __SSE2__
ResponsePlanes PeakAcrossCracksSse2(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed,
                                    double depth, int32_t reach);
#endif

}  // namespace boundary

#endif
