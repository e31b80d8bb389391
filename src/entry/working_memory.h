// Working buffers of the library's own heap kept from call to call, so
// that a call of the same size as a recent one finds its large buffers
// mapped already instead of taking fresh pages (the heap hands blocks this
// large straight back to the system when they are freed).
//
// Each kept buffer has a slot that holds at most one block, and never one
// larger than the largest of the last kRecentRequests requests of that
// slot. Blocks are dropped when the module is unloaded (at process end, as
// the module stays loaded). Blocks of the host's allocator are never kept.
// Like every call, the slots are not meant to be used by two calls at once.
#ifndef MORVEND_ENTRY_WORKING_MEMORY_H
#define MORVEND_ENTRY_WORKING_MEMORY_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace morvend {

enum class KeptBuffer : int32_t {
  kSmootherInput,   // grey-edges smoothing: input plane
  kSmootherOutput,  // grey-edges smoothing: output plane
  kGridA,           // the two bilateral grids
  kGridB,
  kBlurColumns,     // the blur's columns in cache, a few per thread
};
constexpr int32_t kKeptBufferCount = 5;
constexpr size_t kRecentRequests = 4;

template <typename Vector>
struct KeptSlot {
  Vector kept;
  std::array<size_t, kRecentRequests> recent{};  // element counts asked for
  size_t next = 0;

  size_t LargestRecent() const { return *std::max_element(recent.begin(), recent.end()); }
};

template <typename Vector>
KeptSlot<Vector>& SlotOf(KeptBuffer which) {
  static std::array<KeptSlot<Vector>, kKeptBufferCount> slots;
  return slots[size_t(which)];
}

// A vector of `count` elements for `which`: the kept one when it has room
// (elements it held before keep their values, new ones are made as by
// resize), else a fresh one of exactly that capacity.
template <typename Vector>
Vector TakeKept(KeptBuffer which, size_t count) {
  KeptSlot<Vector>& slot = SlotOf<Vector>(which);
  slot.recent[slot.next] = count;
  slot.next = (slot.next + 1) % kRecentRequests;
  Vector vector = std::move(slot.kept);
  slot.kept = Vector();
  if (vector.capacity() < count) {
    vector = Vector();
    vector.reserve(count);
  }
  vector.resize(count);
  return vector;
}

// Gives a vector back to `which`; it is kept unless it is larger than any
// recent request asked for, or the slot holds one already.
template <typename Vector>
void GiveBack(KeptBuffer which, Vector vector) {
  KeptSlot<Vector>& slot = SlotOf<Vector>(which);
  if (vector.capacity() > slot.LargestRecent() || slot.kept.capacity() != 0) return;
  slot.kept = std::move(vector);
}

// Bytes the slot of `which` keeps now (for tests and the documentation).
template <typename Vector>
size_t KeptBytes(KeptBuffer which) {
  return SlotOf<Vector>(which).kept.capacity() * sizeof(typename Vector::value_type);
}

}  // namespace morvend

#endif
