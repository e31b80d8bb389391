#include "contour/region_lists.h"

namespace morvend {

void GrowthStack::Reserve(size_t cellCapacity) {
  if (capacity >= cellCapacity) return;
  cells.reset();
  capacity = 0;
  cells.reset(new uint64_t[cellCapacity]);
  capacity = cellCapacity;
}

}  // namespace morvend
