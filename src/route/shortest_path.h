// The cheapest route through the crack graph from the start node to the end
// node: a label-setting search with an array min-heap. A node enters the
// queue once, keyed by the distance it was first reached at; a later, better
// distance updates it without re-keying.
#ifndef MORVEND_ROUTE_SHORTEST_PATH_H
#define MORVEND_ROUTE_SHORTEST_PATH_H

#include <cstdint>
#include <vector>

#include "route/path_search.h"

namespace morvend {

// One bit per node.
struct NodeBits {
  std::vector<uint64_t> words;
  void Reset(size_t count) { words.assign((count + 63) / 64, 0); }
  bool Test(size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
  void Set(size_t i) { words[i >> 6] |= uint64_t(1) << (i & 63); }
};

struct SearchState {
  std::vector<float> distance;       // best cost from the start; 1e9 when unreached
  std::vector<int32_t> predecessor;  // -1 when unreached
  NodeBits settled;
};

// Runs the search over the whole graph (it goes on after the end node is
// settled, until the queue is empty). Links costing 1e9 or more, or NaN,
// are absent.
void SearchFromStart(const NodeTable& nodes, SearchState& state);

// The positions of the nodes strictly between start and end on the route;
// false (and an empty route) when the end was not reached or the route has
// fewer than three corners.
bool ExtractPath(const NodeTable& nodes, const std::vector<int32_t>& predecessor,
                    std::vector<Point2d>& route);

// SearchFromStart then ExtractPath on the search's node table.
bool FindPath(PathSearch& search, std::vector<Point2d>& route);

}  // namespace morvend

#endif
