/*
 * Moves a growth stack's used cells into a larger array when the present one is too small.
 */
#include "contour/region_lists.h"

#include <cstring>
#include <utility>

namespace morvend {

void GrowthStack::Reserve(size_t cellCapacity, size_t used) {
  if (capacity >= cellCapacity) return;
  std::unique_ptr<uint64_t[]> larger(new uint64_t[cellCapacity]);  // uninitialised
  if (used != 0) std::memcpy(larger.get(), cells.get(), used * sizeof(uint64_t));
  // This frees the old array, so a caller must fetch `cells.get()` again, as GrowRegion does.
  cells = std::move(larger);
  capacity = cellCapacity;
}

}  // namespace morvend
