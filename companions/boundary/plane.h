// A typed image plane: each of the detector's passes returns its own.
#ifndef BOUNDARY_PLANE_H
#define BOUNDARY_PLANE_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "kernels.h"
#include "morvend.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace boundary {

// Where the planes of one detection take their memory: the host's
// allocator of the call, while a PlaneMemoryScope lasts on this thread, else
// the library's heap. An editor's allocator keeps its blocks, so the some
// thirty megabytes of planes a large call needs come back warm on the next
// call instead of as fresh pages; and the detector keeps nothing itself.
// The thread's allocator lives in one translation unit (plane.cpp): an
// inline thread_local is not one variable across a MinGW build's objects.
HostAllocator* PlaneHost();
void SetPlaneHost(HostAllocator* host);

class PlaneMemoryScope {
 public:
  explicit PlaneMemoryScope(HostAllocator* host) : before_(PlaneHost()) { SetPlaneHost(host); }
  ~PlaneMemoryScope() { SetPlaneHost(before_); }
  PlaneMemoryScope(const PlaneMemoryScope&) = delete;
  PlaneMemoryScope& operator=(const PlaneMemoryScope&) = delete;

 private:
  HostAllocator* before_;
};

// Each block remembers which heap it came from, so that it goes back there
// whatever the scope is when it is freed.
template <class T>
struct PlaneAllocator {
  using value_type = T;
  PlaneAllocator() = default;
  template <class U>
  PlaneAllocator(const PlaneAllocator<U>&) {}

  T* allocate(size_t n) {
    static_assert(alignof(T) <= kHeader, "the values keep the block's alignment");
    if (n > (std::numeric_limits<uint32_t>::max() - kHeader) / sizeof(T)) throw std::bad_alloc();
    const size_t bytes = kHeader + n * sizeof(T);
    HostAllocator* host = PlaneHost();
    void* block = host ? host->Allocate(uint32_t(bytes)) : ::operator new(bytes, std::nothrow);
    if (block == nullptr) throw std::bad_alloc();
    std::memcpy(block, &host, sizeof host);
    return reinterpret_cast<T*>(static_cast<unsigned char*>(block) + kHeader);
  }
  void deallocate(T* values, size_t) {
    void* block = reinterpret_cast<unsigned char*>(values) - kHeader;
    HostAllocator* host = nullptr;
    std::memcpy(&host, block, sizeof host);
    if (host)
      host->Free(block);
    else
      ::operator delete(block);
  }
  friend bool operator==(const PlaneAllocator&, const PlaneAllocator&) { return true; }

  // A value made without one (an unset plane's) is left as the memory holds
  // it; a build with MORVEND_PLANE_CHECKS sets its bytes to 0xff instead (a
  // NaN, 255), so that a pass that leaves one unwritten shows in the tests.
  template <class U>
  void construct(U* value) noexcept {
    ::new (static_cast<void*>(value)) U;
#ifdef MORVEND_PLANE_CHECKS
    std::memset(static_cast<void*>(value), 0xff, sizeof(U));
#endif
  }
  template <class U, class... Args>
  void construct(U* value, Args&&... args) {
    ::new (static_cast<void*>(value)) U(std::forward<Args>(args)...);
  }

 private:
  // A fixed size: alignof(std::max_align_t) differs between objects built
  // with and without SSE on 32-bit x86, and a block must be read back with
  // the header it was written with.
  static constexpr size_t kHeader = 16;
};

// A pass's list of pixels, from the memory its planes come from: through a
// host's allocator that keeps its blocks, the lists of one call come back
// warm on the next rather than as fresh pages (a call's lists of band and
// chain pixels run to megabytes). Growing one leaves its new values unset.
template <class T>
using PlaneVector = std::vector<T, PlaneAllocator<T>>;

// For a plane whose pass writes every value: it is not filled first (warm
// memory from the host's allocator would be written twice).
struct Unset {};
inline constexpr Unset kUnset{};

template <class T>
struct Plane {
  int32_t width = 0, height = 0;
  std::vector<T, PlaneAllocator<T>> values;

  Plane() = default;
  Plane(int32_t w, int32_t h, T fill = T()) : width(w), height(h), values(size_t(w) * size_t(h), fill) {}
  Plane(int32_t w, int32_t h, Unset) : width(w), height(h), values(size_t(w) * size_t(h)) {}

  size_t Index(int32_t x, int32_t y) const { return size_t(y) * size_t(width) + size_t(x); }
  T& At(int32_t x, int32_t y) { return values[Index(x, y)]; }
  const T& At(int32_t x, int32_t y) const { return values[Index(x, y)]; }
  T* Row(int32_t y) { return values.data() + Index(0, y); }
  const T* Row(int32_t y) const { return values.data() + Index(0, y); }
  bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

using FloatPlane = Plane<float>;
using BytePlane = Plane<uint8_t>;

// The eight neighbours, clockwise from the right.
constexpr int32_t kNeighbourX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int32_t kNeighbourY[8] = {0, 1, 1, 1, 0, -1, -1, -1};

// f(x, y, index) for every pixel of `plane` that is not zero, in raster
// order. The planes of chains and ridges are mostly zeros: they are read a
// word of eight bytes at a time, and only the set bytes of a word visited.
template <class T, class F>
void ForEachSetScalar(const Plane<T>& plane, F&& f) {
  static_assert(sizeof(T) == 1, "a plane of bytes");
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7full;
  const int32_t w = plane.width;
  for (int32_t y = 0; y < plane.height; ++y) {
    const T* row = plane.Row(y);
    const size_t first = plane.Index(0, y);
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      uint64_t word;
      std::memcpy(&word, row + x, sizeof word);
      if constexpr (std::endian::native != std::endian::little) word = __builtin_bswap64(word);
      // The high bit of every byte that is not zero.
      for (uint64_t set = (((word & kLow7) + kLow7) | word) & ~kLow7; set != 0; set &= set - 1) {
        const int32_t j = x + (__builtin_ctzll(set) >> 3);
        f(j, y, first + size_t(j));
      }
    }
    for (; x < w; ++x)
      if (row[x]) f(x, y, first + size_t(x));
  }
}

#ifdef __SSE2__
// The same, sixteen bytes a step: one mask of the set bytes each.
template <class T, class F>
void ForEachSetSse2(const Plane<T>& plane, F&& f) {
  static_assert(sizeof(T) == 1, "a plane of bytes");
  const int32_t w = plane.width;
  const __m128i zero = _mm_setzero_si128();
  for (int32_t y = 0; y < plane.height; ++y) {
    const T* row = plane.Row(y);
    const size_t first = plane.Index(0, y);
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
      for (uint32_t set = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) ^ 0xffffu; set != 0; set &= set - 1) {
        const int32_t j = x + std::countr_zero(set);
        f(j, y, first + size_t(j));
      }
    }
    for (; x < w; ++x)
      if (row[x]) f(x, y, first + size_t(x));
  }
}
#endif

template <class T, class F>
void ForEachSet(const Plane<T>& plane, F&& f) {
#if BOUNDARY_VECTOR_KERNELS
  ForEachSetSse2(plane, f);
#else
  ForEachSetScalar(plane, f);
#endif
}

}  // namespace boundary

#endif
