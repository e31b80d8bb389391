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

// Fills the costs of every link of the node table: terminal links cost the
// corner's squared truncated L1 distance, lattice links CrackCost.
// kMorvendOk, or kMorvendAllocatorRefused when the magnitude image cannot be
// allocated.
int32_t ComputeCosts(PathSearch& search);

}  // namespace morvend

#endif
