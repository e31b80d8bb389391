// The search's queue: a binary min-heap on the key, stored in an array
// (children of entry i at 2i + 1 and 2i + 2), with a per-node membership flag.
#ifndef MORVEND_ROUTE_MIN_HEAP_H
#define MORVEND_ROUTE_MIN_HEAP_H

#include <cstdint>
#include <limits>
#include <vector>

namespace morvend {

struct QueueEntry {
  int32_t node;
  float key;
};

struct NodeQueue {
  // entries[0, size) is the heap. A node enters at most once, so room for
  // every node plus one spare slot never runs out; the slot past the heap
  // holds an infinite key, so that a missing right child never wins.
  std::vector<QueueEntry> entries;
  size_t size = 0;
  std::vector<uint8_t> queued;  // per node: pushed and not yet popped
};

// Empties the queue and makes room for every node up front, so that pushes
// never reallocate.
inline void ResetQueue(NodeQueue& queue, int32_t nodeCount) {
  queue.entries.assign(size_t(nodeCount) + 1, {-1, std::numeric_limits<float>::infinity()});
  queue.size = 0;
  queue.queued.assign(size_t(nodeCount), 0);
}

inline bool InQueue(const NodeQueue& queue, int32_t node) {
  return queue.queued[size_t(node)] != 0;
}
inline bool QueueIsEmpty(const NodeQueue& queue) { return queue.size == 0; }
inline int32_t MinNode(const NodeQueue& queue) { return queue.entries[0].node; }

// The entry moves up while its key is strictly below its parent's.
inline void PushNode(NodeQueue& queue, int32_t node, float key) {
  queue.queued[size_t(node)] = 1;
  QueueEntry* heap = queue.entries.data();
  size_t i = queue.size++;
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!(key < heap[parent].key)) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = {node, key};
}

// The last entry goes to the root and sinks below every child whose key is
// strictly smaller; equal keys keep the parent in place, and between equal
// children the left one rises. Done bottom-up: the hole runs down the path
// of smaller children to a leaf (one compare a level, no branch on it), then
// the entry climbs back over the path entries whose key is not below its
// own. Keys grow along the path, so this puts every entry where the
// level-by-level descent would, with fewer mispredicted branches.
inline void PopMin(NodeQueue& queue) {
  QueueEntry* heap = queue.entries.data();
  queue.queued[size_t(heap[0].node)] = 0;
  const size_t size = --queue.size;
  const QueueEntry moving = heap[size];
  heap[size] = {-1, std::numeric_limits<float>::infinity()};
  if (size == 0) return;
  size_t i = 0;
  for (size_t left = 1; left < size; left = 2 * i + 1) {
    const size_t child = left + size_t(heap[left].key > heap[left + 1].key);
    heap[i] = heap[child];
    i = child;
  }
  while (i > 0) {
    const size_t parent = (i - 1) / 2;
    if (!(heap[parent].key >= moving.key)) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i] = moving;
}

}  // namespace morvend

#endif
