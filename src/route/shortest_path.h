// The cheapest route through the crack graph from the start node to the end
// node: a label-setting search with an array min-heap. A node enters the
// queue once, keyed by the distance it was first reached at; a later, better
// distance updates it without re-keying.
#ifndef MORVEND_ROUTE_SHORTEST_PATH_H
#define MORVEND_ROUTE_SHORTEST_PATH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "entry/working_memory.h"
#include "route/min_heap.h"

#include "route/path_search.h"

namespace morvend {

// The labels of a search. A node's label means something only once the node
// is reached: nothing is cleared per node up front, since a search that
// stops at the end node reaches a small part of a large graph.
struct NodeLabel {
  float distance;
  int32_t predecessor;
};

struct SearchState {
  // Kept between calls (working_memory.h), as the queue's entries.
  KeptVector<std::vector<NodeLabel, UninitialisedAllocator<NodeLabel>>> labels;  // valid where reached
  NodeBits reached;
  NodeBits settled;
  size_t count = 0;

  // Best cost from the start; 1e9 when unreached.
  float Distance(size_t i) const { return reached.Test(i) ? (*labels)[i].distance : kClosedCost; }
  // -1 when unreached.
  int32_t Predecessor(size_t i) const { return reached.Test(i) ? (*labels)[i].predecessor : -1; }
};

enum class SearchExtent {
  kWholeGraph,       // until the queue is empty
  kUntilEndSettled,  // the same route to the end node, found sooner
};

// Runs the search from the start node. With kWholeGraph it goes on after the
// end node is settled, until the queue is empty. kUntilEndSettled stops
// there: a settled node's label never changes again, and the predecessor of
// a node is always settled before it, so the end node's chain of
// predecessors is final from the moment the end node is settled. Links
// costing 1e9 or more, or NaN, are absent.
void SearchFromStart(const NodeTable& nodes, SearchState& state,
                     SearchExtent extent = SearchExtent::kWholeGraph);

// The positions of the nodes strictly between start and end on the route;
// false (and an empty route) when the end was not reached or the route has
// fewer than three corners.
bool ExtractPath(const NodeTable& nodes, const SearchState& state, std::vector<Point2d>& route);

// SearchFromStart then ExtractPath on the search's node table.
bool FindPath(PathSearch& search, std::vector<Point2d>& route);

}  // namespace morvend

#endif
