#include "route/shortest_path.h"

#include <algorithm>


namespace morvend {
namespace {

// A node waits in the queue for a while between its push and its pop: long
// enough to bring its 160 bytes in from memory instead of stalling on them.
inline void PrefetchNode(const SearchNode& node) {
  const char* bytes = reinterpret_cast<const char*>(&node);
  for (size_t offset = 0; offset < sizeof(SearchNode); offset += 64) {
    __builtin_prefetch(bytes + offset);
  }
  __builtin_prefetch(bytes + sizeof(SearchNode) - 1);
}

}  // namespace

void SearchFromStart(const NodeTable& nodes, SearchState& state, SearchExtent extent) {
  const auto count = size_t(nodes.count);
  state.count = count;
  state.labels = decltype(state.labels)(KeptBuffer::kSearchLabels, count == 0 ? 1 : count);
  state.reached.Reset(count);
  state.settled.Reset(count);
  if (count == 0) return;
  NodeQueue queue;
  ResetQueue(queue, nodes.count);
  NodeLabel* labels = state.labels->data();
  // A node is reached when it first gets a distance below 1e9: from then on
  // its label is kept up to date.
  const auto reach = [&](size_t v, float d, int32_t from) {
    labels[v] = {d, from};
    state.reached.Set(v);
    PushNode(queue, int32_t(v), d);
    PrefetchNode(nodes.array[v]);
  };

  const SearchNode& startNode = nodes.array[kStartNode];
  for (int32_t k = 0; k < startNode.neighbourCount; ++k) {
    const auto v = size_t(startNode.neighbours[k]);
    const float c = startNode.costs[k];
    // A NaN distance would never compare greater and so shut the node off
    // from every other route: an absent link leaves it unreached instead.
    if (!(c < kClosedCost)) continue;
    reach(v, c, kStartNode);
  }
  labels[kStartNode] = {0.0f, -1};
  state.reached.Set(kStartNode);
  state.settled.Set(kStartNode);

  const auto endIndex = count - 1;
  while (!QueueIsEmpty(queue)) {
    const int32_t u = MinNode(queue);
    PopMin(queue);
    state.settled.Set(size_t(u));
    if (extent == SearchExtent::kUntilEndSettled && size_t(u) == endIndex) break;
    const SearchNode& node = nodes.array[u];
    const float base = labels[u].distance;
    for (int32_t k = 0; k < node.neighbourCount; ++k) {
      const auto v = size_t(node.neighbours[k]);
      const float c = node.costs[k];
      if (state.settled.Test(v) || !(c < kClosedCost)) continue;
      const float d = base + c;
      if (!state.reached.Test(v)) {
        if (kClosedCost > d) reach(v, d, u);
      } else if (labels[v].distance > d) {
        labels[v] = {d, u};  // queued already: it keeps its key
      }
    }
  }
}

bool ExtractPath(const NodeTable& nodes, const SearchState& state, std::vector<Point2d>& route) {
  route.clear();
  const int32_t endIndex = nodes.count - 1;
  if (endIndex <= kStartNode) return false;
  // A node's predecessor was always settled before it, so the chain ends.
  std::vector<int32_t> chain;
  for (int32_t b = endIndex; b != kStartNode && b != -1; b = state.Predecessor(size_t(b))) {
    chain.push_back(state.Predecessor(size_t(b)));
  }
  std::reverse(chain.begin(), chain.end());
  chain.push_back(endIndex);
  if (chain.size() < 3) return false;
  route.reserve(chain.size() - 2);
  for (size_t i = 1; i + 1 < chain.size(); ++i) route.push_back(nodes.array[chain[i]].position);
  if (route.size() < 3) {
    route.clear();
    return false;
  }
  return true;
}

bool FindPath(PathSearch& search, std::vector<Point2d>& route) {
  route.clear();
  if (search.nodes == nullptr) return false;
  SearchState state;
  SearchFromStart(*search.nodes, state, SearchExtent::kUntilEndSettled);
  return ExtractPath(*search.nodes, state, route);
}

}  // namespace morvend
