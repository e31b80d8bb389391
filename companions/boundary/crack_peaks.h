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
#include "gradient.h"
#include "responses.h"

namespace boundary {

// Each response times 1 - depth (1 - d / largest), d its crack difference
// and largest the largest within `reach` cracks across (d itself among
// them); a response that was open stays at least 1, one that was closed
// stays closed. depth 0 leaves the responses as they are. The definition,
// pixel by pixel.
ResponsePlanes PeakAcrossCracks(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed, double depth,
                                int32_t reach);

// CrackResponses (responses.h), then PeakAcrossCracks on its output. The
// vector build runs both in one kernel (CrackResponsesSse2), which takes
// each row's crack differences once for both, equal to the two passes bit
// for bit.
ResponsePlanes PeakedCrackResponses(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                    const FloatPlane& strength, double scale, const FloatPlane* gain, double depth,
                                    int32_t reach);

// One response weakened by its crack difference `d` against `largest`.
uint8_t PeakedResponse(uint8_t response, float d, float largest, float depth);

// The last 2 reach + 1 rows of crack differences (CrackDifferences), each
// row y at A(y) and B(y); B's rows with `reach` zeros on either side.
class CrackDifferenceRing {
 public:
  CrackDifferenceRing(int32_t width, int32_t reach)
      : width_(width), reach_(reach), span_(2 * reach + 1), stride_(size_t(width) + 2 * size_t(reach)),
        a_(size_t(span_) * size_t(width)), b_(size_t(span_) * stride_, 0.0f) {}
  float* A(int32_t y) { return a_.data() + size_t(y % span_) * size_t(width_); }
  float* B(int32_t y) { return b_.data() + size_t(y % span_) * stride_ + size_t(reach_); }
  const float* A(int32_t y) const { return a_.data() + size_t(y % span_) * size_t(width_); }
  const float* B(int32_t y) const { return b_.data() + size_t(y % span_) * stride_ + size_t(reach_); }
  int32_t Reach() const { return reach_; }

 private:
  int32_t width_, reach_, span_;
  size_t stride_;
  std::vector<float> a_, b_;
};

// The largest reach the vector kernel takes.
constexpr int32_t kMostPeakReach = 8;

#ifdef __SSE2__
// PeakAcrossCracks on row y of `responses`, four pixels a step, from the
// ring, which holds the rows y - reach ... y + reach that lie in the plane
// (reach at most kMostPeakReach).
void PeakRowSse2(ResponsePlanes& responses, const CrackDifferenceRing& ring, int32_t y, float depth);
#endif

}  // namespace boundary

#endif
