// Link costs of the crack graph, from the edge detector's two response planes.
#ifndef MORVEND_ROUTE_CRACK_COSTS_H
#define MORVEND_ROUTE_CRACK_COSTS_H

#include <cstdint>

#include "route/path_search.h"

namespace morvend {

// What the cost of one crack depends on. `along` is the response that is
// large when the crack runs along an edge, `across` the other one;
// distStart and distEnd belong to the crack's anchor corner.
struct CrackSample {
  uint8_t magnitude;
  uint8_t along;   // P: the response large along an edge
  uint8_t across;  // Q: the response large across one
  float distStart;
  float distEnd;
};

// `separation` is |S - E|; the detour term distStart + distEnd - separation
// is 0 on the segment S-E and grows with the distance from it. Cracks at or
// above the threshold are strong; weaker ones pay ten times the edge terms,
// and those with no response at all are closed (kClosedCost) unless the
// threshold is 0, i.e. nothing in the ROI responds.
float CrackCost(const CrackSample& crack, float threshold, float separation);

// What every crack cost of one graph reads: the response planes, the
// magnitude of each pair of responses ([a][b]), the threshold from the
// ROI's largest magnitude and |S - E|.
struct CostField {
  const uint8_t* const* rowsA;  // edgeImageA
  const uint8_t* const* rowsB;  // edgeImageB
  const uint8_t (*magnitudes)[256];
  float threshold;
  float separation;
};

// The field of the search's ROI and anchors.
CostField PrepareCostField(const PathSearch& search);

// What the cost of a crack takes from its anchor corner and the anchor's
// pixel, the same for the crack to its right and the one below it.
struct AnchorTerms {
  float magnitude;
  bool closed;        // no response while something in the ROI responds
  double weakFactor;  // 1 for a strong crack, 10 for a weak one
  double detourTerm;  // 0.3 * detour; the detour is 0 on the segment S-E
};

inline AnchorTerms TermsOfAnchor(uint8_t magnitude, float distStart, float distEnd,
                                 float threshold, float separation) {
  const float m = magnitude;
  const double detour = float(double(distStart) + distEnd - separation);
  return {m, m < threshold && magnitude == 0, m >= threshold ? 1.0 : 10.0, 0.3 * detour};
}

// float(p / 255.0) for every byte p, folded at compile time (the division is
// correctly rounded either way), so that no crack waits on a division.
struct AlongWeights {
  float value[256];
  constexpr AlongWeights() : value{} {
    for (int32_t p = 0; p < 256; ++p) value[p] = float(p / 255.0);
  }
};
inline constexpr AlongWeights kAlongWeights;

// The cost of a crack from its anchor's terms and the two responses.
inline float CostAlong(const AnchorTerms& anchor, uint8_t along, uint8_t across) {
  if (anchor.closed) return kClosedCost;
  const double alpha = kAlongWeights.value[along];
  const double acrossTerm = 0.2 * (255.0 - across);
  const double alongTerm = 0.5 * (255.0 - anchor.magnitude * alpha);
  return float(anchor.detourTerm + anchor.weakFactor * acrossTerm + anchor.weakFactor * alongTerm);
}

// A terminal link costs the corner's truncated L1 distance to it, squared.
inline float SquaredL1(int32_t l1) { return float(int64_t(l1) * l1); }

}  // namespace morvend

#endif
