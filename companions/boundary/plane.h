// A typed image plane: each of the detector's passes returns its own.
#ifndef BOUNDARY_PLANE_H
#define BOUNDARY_PLANE_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace boundary {

template <class T>
struct Plane {
  int32_t width = 0, height = 0;
  std::vector<T> values;

  Plane() = default;
  Plane(int32_t w, int32_t h, T fill = T()) : width(w), height(h), values(size_t(w) * size_t(h), fill) {}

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
