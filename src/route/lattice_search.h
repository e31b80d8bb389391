// The route search run straight on the pixel-corner lattice. The crack graph
// of search_graph.h is never built whole: a corner's links and their costs
// are worked out from the images when the search settles the corner, since
// the search stops once the end node is settled and on a large region
// settles a small part of the graph. It settles the same nodes in the same
// order, relaxes the same links at the same costs bit for bit, and so finds
// the route that building the graph and searching it finds.
#ifndef MORVEND_ROUTE_LATTICE_SEARCH_H
#define MORVEND_ROUTE_LATTICE_SEARCH_H

#include <cstdint>
#include <vector>

#include "route/path_search.h"

namespace morvend {

// The route between the search's anchors (its size fields and allocator
// set, as CreateNodeTable sets them): kMorvendOk with the route's corners
// (ROI coordinates, start side first), kMorvendAllocatorRefused when a
// working image cannot be allocated, kMorvendNoRoute when the end cannot be
// reached or the route has fewer than three corners. The node table is
// neither read nor written; the working images are freed before it returns.
// Over a box of the contour region larger than 2000 x 2000 pixels (about
// four million cells) it builds and searches the whole graph instead
// (RunSearch): the same route, with memory in proportion to the region.
int32_t SearchLattice(const PathSearch& search, std::vector<Point2d>& route);

}  // namespace morvend

#endif
