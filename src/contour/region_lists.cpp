#include "contour/region_lists.h"

namespace morvend {

void RegionPixelLists::Reserve(size_t pixelCapacity) {
  if (starts.capacity() < size_t(kMaxRegionLabel)) starts.reserve(size_t(kMaxRegionLabel));
  if (capacity >= pixelCapacity) return;
  cells.reset();  // the old block goes before the new one is asked for
  capacity = 0;
  count = 0;
  starts.clear();
  cells.reset(new IntPoint[pixelCapacity]);  // left uninitialised: every cell is written before use
  capacity = pixelCapacity;
}

void GrowthStack::Reserve(size_t cellCapacity) {
  if (capacity >= cellCapacity) return;
  cells.reset();
  capacity = 0;
  cells.reset(new uint64_t[cellCapacity]);
  capacity = cellCapacity;
}

}  // namespace morvend
