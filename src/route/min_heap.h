// The search's queue: a binary min-heap on the key, stored in an array
// (children of entry i at 2i + 1 and 2i + 2), with a per-node membership flag.
#ifndef MORVEND_ROUTE_MIN_HEAP_H
#define MORVEND_ROUTE_MIN_HEAP_H

#include <cstdint>
#include <utility>
#include <vector>

namespace morvend {

struct QueueEntry {
  int32_t node;
  float key;
};

struct NodeQueue {
  std::vector<QueueEntry> entries;
  std::vector<bool> queued;  // per node: pushed and not yet popped
};

// Room for every node up front, so that pushes never reallocate.
inline void Reserve(NodeQueue& queue, int32_t nodeCount) {
  queue.entries.clear();
  queue.entries.reserve(size_t(nodeCount));
  queue.queued.assign(size_t(nodeCount), false);
}

inline bool InQueue(const NodeQueue& queue, int32_t node) { return queue.queued[size_t(node)]; }
inline bool Empty(const NodeQueue& queue) { return queue.entries.empty(); }
inline int32_t MinNode(const NodeQueue& queue) { return queue.entries.front().node; }

inline void Push(NodeQueue& queue, int32_t node, float key) {
  std::vector<QueueEntry>& e = queue.entries;
  queue.queued[size_t(node)] = true;
  size_t i = e.size();
  e.push_back({node, key});
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!(e[i].key < e[parent].key)) break;
    std::swap(e[i], e[parent]);
    i = parent;
  }
}

// Equal keys keep the parent in place; between equal children the left wins.
inline void PopMin(NodeQueue& queue) {
  std::vector<QueueEntry>& e = queue.entries;
  queue.queued[size_t(e.front().node)] = false;
  e.front() = e.back();
  e.pop_back();
  const size_t size = e.size();
  size_t i = 0;
  while (i < size) {
    const size_t left = 2 * i + 1, right = left + 1;
    if (left >= size) break;
    size_t smallest = i;
    if (e[smallest].key > e[left].key) smallest = left;
    if (right < size && e[smallest].key > e[right].key) smallest = right;
    if (smallest == i) break;
    std::swap(e[i], e[smallest]);
    i = smallest;
  }
}

}  // namespace morvend

#endif
