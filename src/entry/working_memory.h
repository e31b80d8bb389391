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
#include <memory>
#include <utility>
#include <vector>

namespace morvend {

enum class KeptBuffer : int32_t {
  kSmootherInput,   // grey-edges smoothing: input plane
  kSmootherOutput,  // grey-edges smoothing: output plane
  kGridA,           // the two bilateral grids
  kGridB,
  kBlurColumns,     // the blur's columns in cache, a few per thread
  kGraphCorners,    // the search graph's corner list
  kCornerTerms,     // what each corner gives its links
  kSearchLabels,    // the search's distance and predecessor per node
  kSearchQueue,     // the search's heap
  kAnchoredCracks,  // the search's crack costs per corner
  kGrowthStack,     // the region growth's stack
};
constexpr int32_t kKeptBufferCount = 11;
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

// The kept vector of `which` when it has room for `room` elements, as it
// was given back; else a fresh, empty one of exactly that room.
template <typename Vector>
Vector TakeKeptAsItWas(KeptBuffer which, size_t room) {
  KeptSlot<Vector>& slot = SlotOf<Vector>(which);
  slot.recent[slot.next] = room;
  slot.next = (slot.next + 1) % kRecentRequests;
  Vector vector = std::move(slot.kept);
  slot.kept = Vector();
  if (vector.capacity() < room) {
    vector = Vector();
    vector.reserve(room);
  }
  return vector;
}

// A vector of `count` elements for `which`: the kept one when it has room
// (elements it held before keep their values, new ones are made as by
// resize), else a fresh one of exactly that capacity.
template <typename Vector>
Vector TakeKept(KeptBuffer which, size_t count) {
  Vector vector = TakeKeptAsItWas<Vector>(which, count);
  vector.resize(count);
  return vector;
}

// An empty vector for `which` with room for at least `room` elements.
template <typename Vector>
Vector TakeKeptRoom(KeptBuffer which, size_t room) {
  Vector vector = TakeKeptAsItWas<Vector>(which, room);
  vector.clear();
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

// A vector taken from a slot for as long as it lives, then given back.
template <typename Vector>
class KeptVector {
 public:
  KeptVector() = default;
  // `count` elements (as TakeKept), or none with room for `count` when
  // `emptyWithRoom` is set (as TakeKeptRoom).
  KeptVector(KeptBuffer which, size_t count, bool emptyWithRoom = false)
      : which_(which),
        vector_(emptyWithRoom ? TakeKeptRoom<Vector>(which, count) : TakeKept<Vector>(which, count)),
        owned_(true) {}
  ~KeptVector() { Release(); }
  KeptVector(KeptVector&& other) noexcept
      : which_(other.which_), vector_(std::move(other.vector_)), owned_(std::exchange(other.owned_, false)) {}
  KeptVector& operator=(KeptVector&& other) noexcept {
    if (this != &other) {
      Release();
      which_ = other.which_;
      vector_ = std::move(other.vector_);
      owned_ = std::exchange(other.owned_, false);
    }
    return *this;
  }
  KeptVector(const KeptVector&) = delete;
  KeptVector& operator=(const KeptVector&) = delete;

  Vector& operator*() { return vector_; }
  const Vector& operator*() const { return vector_; }
  Vector* operator->() { return &vector_; }
  const Vector* operator->() const { return &vector_; }

 private:
  void Release() {
    if (owned_) GiveBack(which_, std::move(vector_));
    vector_ = Vector();
    owned_ = false;
  }

  KeptBuffer which_ = KeptBuffer::kSmootherInput;
  Vector vector_;
  bool owned_ = false;
};

// Leaves new elements uninitialised, for buffers whose every element is
// written before it is read.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <typename U>
  void construct(U*) {}
};

// Bytes the slot of `which` keeps now (for tests and the documentation).
template <typename Vector>
size_t KeptBytes(KeptBuffer which) {
  return SlotOf<Vector>(which).kept.capacity() * sizeof(typename Vector::value_type);
}

}  // namespace morvend

#endif
