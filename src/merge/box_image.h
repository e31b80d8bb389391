// Small working images of the junction bridge: one byte per pixel of the box
// around the two pieces being joined, on the library's own heap.
#ifndef MORVEND_MERGE_BOX_IMAGE_H
#define MORVEND_MERGE_BOX_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvend.h"

namespace morvend {

constexpr uint8_t kMarkHead = 128;  // a pixel of the new route's head
constexpr uint8_t kMarkTail = 255;  // a pixel of the old segment's tail; wins over the head

struct BoxImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> cells;  // cells[y * width + x]

  bool Exists() const { return !cells.empty(); }
  int64_t Area() const { return int64_t{width} * height; }
  uint8_t& At(IntPoint p) { return cells[static_cast<size_t>(p.y) * width + p.x]; }
  uint8_t At(IntPoint p) const { return cells[static_cast<size_t>(p.y) * width + p.x]; }
};

// Zero-filled image of width x height; false (image left empty) for an
// empty size or when the heap refuses.
bool AllocateBoxImage(BoxImage& image, int32_t width, int32_t height);

// Neighbour order of every scan over a box image: up, left, right, down.
constexpr int kNeighbourCount = 4;
constexpr IntPoint kNeighbourSteps[kNeighbourCount] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};

// Neighbour `direction` of p, clamped into the image: at the border it can
// be p itself.
IntPoint ClampedNeighbour(const BoxImage& image, IntPoint p, int direction);

}  // namespace morvend

#endif
