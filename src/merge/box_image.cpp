/*
 * Allocates zeroed byte images and finds neighbouring pixels without leaving them.
 */
#include "merge/box_image.h"

#include <algorithm>
#include <new>

namespace morvend {

bool AllocateBoxImage(BoxImage& image, int32_t width, int32_t height) {
  image = BoxImage{};
  if (width <= 0 || height <= 0) return false;
  try {
    // Widened before multiplying, so the product cannot overflow int32.
    image.cells.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    image = BoxImage{};
    return false;
  }
  image.width = width;
  image.height = height;
  return true;
}

IntPoint ClampedNeighbour(const BoxImage& image, IntPoint p, int direction) {
  const IntPoint step = kNeighbourSteps[direction];
  // Needs a non-empty image: a width of 0 would put clamp's upper bound below its lower one.
  return {std::clamp(p.x + step.x, 0, image.width - 1),
          std::clamp(p.y + step.y, 0, image.height - 1)};
}

}  // namespace morvend
