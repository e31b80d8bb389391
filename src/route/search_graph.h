// Building the crack graph: corner collection and node linking.
#ifndef MORVEND_ROUTE_SEARCH_GRAPH_H
#define MORVEND_ROUTE_SEARCH_GRAPH_H

#include <vector>

#include "route/crack_costs.h"
#include "route/path_search.h"

namespace morvend {

// Collects the unblocked corners of the contour pixels into `corners`
// (collection order), writes their node index (1..N) into `cornerIndex`
// ((W+1)x(H+1), -1 elsewhere) and marks in `contourPixels` ((W+1)x(H+1),
// 0 elsewhere) every contour pixel whose top-left corner was collected.
// Points whose pixel has no corner inside the lattice are skipped.
void CollectCorners(const PathSearch& search, IntImage& cornerIndex, ByteImage& contourPixels,
                    std::vector<Point2d>& corners);

// Allocates the node array for the corners and the two terminals, links
// every corner to its lattice neighbours and to a terminal near it, and
// costs every link from `costs`. kMorvendOk, or kMorvendAllocatorRefused
// when the array cannot be allocated.
int32_t LinkNodes(PathSearch& search, const std::vector<Point2d>& corners,
                  const IntImage& cornerIndex, const ByteImage& contourPixels,
                  const CostField& costs);

// Appends a link; a full list keeps its first kMaxNeighbours links and
// refuses the rest (false).
bool AppendLink(SearchNode& node, int32_t neighbour);

}  // namespace morvend

#endif
