#include "contour/region_lists.h"

#include <cstring>
#include <utility>

namespace morvend {

GrowthStack::~GrowthStack() { GiveBack(KeptBuffer::kGrowthStack, std::move(cells)); }

void GrowthStack::Reserve(size_t cellCapacity, size_t used) {
  if (capacity >= cellCapacity) return;
  // Each request is recorded, so that the deepest stack of recent calls is
  // the one kept; the smaller ones it replaced are freed.
  Cells larger = TakeKeptRoom<Cells>(KeptBuffer::kGrowthStack, cellCapacity);
  larger.resize(larger.capacity());  // uninitialised
  if (used != 0) std::memcpy(larger.data(), cells.data(), used * sizeof(uint64_t));
  cells = std::move(larger);
  capacity = cells.size();
}

}  // namespace morvend
