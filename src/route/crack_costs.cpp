#include "route/crack_costs.h"

#include <cmath>

#include "route/edge_magnitude.h"

namespace morvend {

float CrackCost(const CrackSample& crack, float threshold, float separation) {
  return CostAlong(
      TermsOfAnchor(crack.magnitude, crack.distStart, crack.distEnd, threshold, separation),
      crack.along, crack.across);
}

bool PrepareCostField(const PathSearch& search, ScopedByteImage& magnitude, CostField& field) {
  uint8_t largest = 0;
  if (!EdgeMagnitude(search.allocator, search.edgeImageA, search.edgeImageB, search.width,
                     search.height, magnitude.get(), largest)) {
    return false;
  }
  const double sx = search.start.x - search.end.x, sy = search.start.y - search.end.y;
  field = {search.edgeImageA.rows, search.edgeImageB.rows, magnitude.get().rows,
           MagnitudeThreshold(largest), float(std::sqrt(sx * sx + sy * sy))};
  return true;
}

}  // namespace morvend
