/*
 * Weakens each response by how its crack difference compares with the largest one across the edge.
 * PeakedCrackResponses hands reaches up to kMostPeakReach to the joint vector kernel; in scalar
 * builds, or beyond that reach, it makes the plain responses and passes them to PeakAcrossCracks.
 * PeakedResponse holds the arithmetic for one crack.
 */
#include "crack_peaks.h"

#include <algorithm>

#include "kernels.h"
#include "responses_kernels.h"

namespace boundary {

uint8_t PeakedResponse(uint8_t response, float d, float largest, float depth) {
  if (response == 0) return 0;
  // Response 200 with d 2, largest 8 and depth 0.5 has share 0.25 and kept 0.625, so it becomes
  // 125. Where largest is 0 the share is 1: nothing is divided by zero and the response stays.
  const float share = largest > 0 ? d / largest : 1.0f;
  const float kept = 1.0f - depth * (1.0f - share);
  return uint8_t(std::max(1, int32_t(float(response) * kept + 0.5f)));
}

ResponsePlanes PeakedCrackResponses(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                    const FloatPlane& strength, double scale, const FloatPlane* gain, double depth,
                                    int32_t reach) {
#if BOUNDARY_VECTOR_KERNELS
  if (reach <= kMostPeakReach) return CrackResponsesSse2(fineSmoothed, fineSigma, fine, strength, scale, gain, depth, reach);
#endif
  return PeakAcrossCracks(CrackResponsesScalar(fineSmoothed, fineSigma, fine, strength, scale, gain), fineSmoothed,
                          depth, reach);
}

ResponsePlanes PeakAcrossCracks(ResponsePlanes responses, const std::vector<FloatPlane>& fineSmoothed, double depth,
                                int32_t reach) {
  if (depth <= 0 || fineSmoothed.empty()) return responses;
  const int32_t w = responses.a.width, h = responses.a.height;
  FloatPlane da(w, h), db(w, h);
  // Both planes are filled before any peaking, because row y also reads differences as far down as
  // y + reach.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) CrackDifferences(fineSmoothed, x, y, da.At(x, y), db.At(x, y));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      float largestA = 0, largestB = 0;
      for (int32_t k = -reach; k <= reach; ++k) {
        if (da.Inside(x, y + k)) largestA = std::max(largestA, da.At(x, y + k));
        if (db.Inside(x + k, y)) largestB = std::max(largestB, db.At(x + k, y));
      }
      uint8_t &a = responses.a.At(x, y), &b = responses.b.At(x, y);
      a = PeakedResponse(a, da.At(x, y), largestA, float(depth));
      b = PeakedResponse(b, db.At(x, y), largestB, float(depth));
    }
  return responses;
}

}  // namespace boundary
