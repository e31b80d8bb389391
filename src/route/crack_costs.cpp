/*
 * Costs a single crack through the shared inline formula, and gathers once per search the inputs
 * all its crack costs share.
 */
#include "route/crack_costs.h"

#include <cmath>

#include "route/edge_magnitude.h"

namespace morvend {

float CrackCost(const CrackSample& crack, float threshold, float separation) {
  return CostAlong(
      TermsOfAnchor(crack.magnitude, crack.distStart, crack.distEnd, threshold, separation),
      crack.along, crack.across);
}

CostField PrepareCostField(const PathSearch& search) {
  const uint8_t largest = LargestMagnitude(search.edgeImageA, search.edgeImageB, search.width, search.height);
  const double sx = search.start.x - search.end.x, sy = search.start.y - search.end.y;
  // Only the row pointers are copied, so both edge images must outlive the field. Anchors (0, 0)
  // and (3, 4) give a separation of 5.
  return {search.edgeImageA.rows, search.edgeImageB.rows, PixelMagnitudes(), MagnitudeThreshold(largest),
          float(std::sqrt(sx * sx + sy * sy))};
}

}  // namespace morvend
