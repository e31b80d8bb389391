// A typed image plane: each of the detector's passes returns its own.
#ifndef BOUNDARY_PLANE_H
#define BOUNDARY_PLANE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace boundary {

// std::allocator, except that elements made without a value are left
// default-initialised (for numbers: not written), so that a pass that writes
// every pixel of its output does not first clear a plane it is about to
// overwrite (on an 800 x 800 plane that pass over memory costs about as
// much as a light pass itself).
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DefaultInitAllocator<U>;
  };
  DefaultInitAllocator() = default;
  template <class U>
  DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// Asks for a plane whose values are not written: its pass writes them all.
struct Unfilled {};

template <class T>
struct Plane {
  int32_t width = 0, height = 0;
  std::vector<T, DefaultInitAllocator<T>> values;

  Plane() = default;
  Plane(int32_t w, int32_t h, T fill = T()) : width(w), height(h), values(size_t(w) * size_t(h), fill) {}
  Plane(int32_t w, int32_t h, Unfilled) : width(w), height(h), values(size_t(w) * size_t(h)) {}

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

}  // namespace boundary

#endif
