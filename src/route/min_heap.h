// The search's queue: a binary min-heap on the key, stored in an array
// (children of entry i at 2i + 1 and 2i + 2), with a per-node membership bit.
#ifndef MORVEND_ROUTE_MIN_HEAP_H
#define MORVEND_ROUTE_MIN_HEAP_H

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "entry/working_memory.h"

namespace morvend {

struct QueueEntry {
  int32_t node;
  float key;
};

// One bit per node.
struct NodeBits {
  std::vector<uint64_t> words;
  void Reset(size_t count) { words.assign((count + 63) / 64, 0); }
  bool Test(size_t i) const { return (words[i >> 6] >> (i & 63)) & 1u; }
  void Set(size_t i) { words[i >> 6] |= uint64_t(1) << (i & 63); }
  void Clear(size_t i) { words[i >> 6] &= ~(uint64_t(1) << (i & 63)); }
};

struct NodeQueue {
  // entries[0, size) is the heap; the slot at `size` always holds an
  // infinite key, so that a missing right child never wins. A node enters at
  // most once, so room for every node plus that slot never runs out. The
  // slots are not cleared up front: a search over a large graph reaches a
  // small part of it, and only the slots it uses are ever written.
  // Kept between calls (working_memory.h).
  KeptVector<std::vector<QueueEntry, UninitialisedAllocator<QueueEntry>>> entries;
  size_t size = 0;
  NodeBits queued;  // per node: pushed and not yet popped
};

constexpr QueueEntry kPastTheHeap{-1, std::numeric_limits<float>::infinity()};

// Empties the queue and makes room for every node up front, so that pushes
// never reallocate.
inline void ResetQueue(NodeQueue& queue, int32_t nodeCount) {
  queue.entries = decltype(queue.entries)(KeptBuffer::kSearchQueue, size_t(nodeCount) + 1);
  (*queue.entries)[0] = kPastTheHeap;
  queue.size = 0;
  queue.queued.Reset(size_t(nodeCount));
}

inline bool InQueue(const NodeQueue& queue, int32_t node) { return queue.queued.Test(size_t(node)); }
inline bool QueueIsEmpty(const NodeQueue& queue) { return queue.size == 0; }
inline int32_t MinNode(const NodeQueue& queue) { return (*queue.entries)[0].node; }

// The heap's steps on its array alone, for queues that know their members
// otherwise. `heap` has room for one entry past the heap, which always holds
// kPastTheHeap.

// The entry moves up while its key is strictly below its parent's.
inline void PushEntry(QueueEntry* heap, size_t& size, int32_t node, float key) {
  size_t i = size++;
  heap[size] = kPastTheHeap;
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
//
// Where all four grandchildren exist the hole goes down two levels a step:
// the grandchildren lie side by side, and the smaller of each pair is
// chosen while the children are compared, so that a step waits on one
// round of loads and compares instead of two.
inline void PopEntry(QueueEntry* heap, size_t& size) {
  const size_t last = --size;
  const QueueEntry moving = heap[last];
  heap[last] = kPastTheHeap;
  if (last == 0) return;
  size_t i = 0;
  for (size_t left = 1; left < last; left = 2 * i + 1) {
    const size_t grand = 2 * left + 1;  // the left child's left child
    if (grand + 3 < last) {
      const size_t child = left + size_t(heap[left].key > heap[left + 1].key);
      const size_t underLeft = grand + size_t(heap[grand].key > heap[grand + 1].key);
      const size_t underRight = grand + 2 + size_t(heap[grand + 2].key > heap[grand + 3].key);
      // No branch on the choice: it goes either way as often.
      const size_t right = size_t(0) - (child - left);  // all ones when the right child rose
      const size_t grandchild = underLeft ^ ((underLeft ^ underRight) & right);
      heap[i] = heap[child];
      heap[child] = heap[grandchild];
      i = grandchild;
      continue;
    }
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

inline void PushNode(NodeQueue& queue, int32_t node, float key) {
  queue.queued.Set(size_t(node));
  PushEntry(queue.entries->data(), queue.size, node, key);
}

inline void PopMin(NodeQueue& queue) {
  QueueEntry* heap = queue.entries->data();
  queue.queued.Clear(size_t(heap[0].node));
  PopEntry(heap, queue.size);
}

}  // namespace morvend

#endif
