// What the seed scan and the matching hand on: one record per labelled
// region, and the state from which a region's pixel list is grown.
#ifndef MORVEND_CONTOUR_REGION_LISTS_H
#define MORVEND_CONTOUR_REGION_LISTS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "entry/byte_image.h"
#include "entry/working_memory.h"
#include "morvend.h"

namespace morvend {

constexpr int32_t kMaxRegionLabel = 255;  // labels are one byte; 0 is unlabelled
constexpr float kNoRegionDistance = 1024.0f;

struct RegionRecord {
  int32_t label = 0;
  float distance = kNoRegionDistance;  // to the nearest pixel found in the window
  double x = -1;                       // that pixel; -1 when none was found
  double y = -1;
};

// The last-in, first-out stack of one region growth, kept between growths so
// that it is allocated once per run, and grown (keeping its cells) as the
// growth goes deeper. A cell holds a point as x | y << 32, in the byte layout
// of IntPoint: one 8-byte store and load per point, where a point pushed as
// two 4-byte halves and taken off at once would stall the load behind both
// stores.
// The cells are kept from call to call (working_memory.h): a deep growth
// would otherwise take fresh pages and copy its stack at every doubling.
struct GrowthStack {
  using Cells = std::vector<uint64_t, UninitialisedAllocator<uint64_t>>;
  Cells cells;
  size_t capacity = 0;

  GrowthStack() = default;
  GrowthStack(const GrowthStack&) = delete;
  GrowthStack& operator=(const GrowthStack&) = delete;
  GrowthStack(GrowthStack&& other) noexcept
      : cells(std::move(other.cells)), capacity(std::exchange(other.capacity, 0)) {}
  GrowthStack& operator=(GrowthStack&& other) noexcept {
    cells = std::move(other.cells);
    capacity = std::exchange(other.capacity, 0);
    return *this;
  }
  ~GrowthStack();
  // At least `cellCapacity` cells, the first `used` of them kept.
  void Reserve(size_t cellCapacity, size_t used = 0);
};

// The regions of one seed scan. The scan labels each region with a quick
// fill in no particular order; the depth-first pixel list, the costly part
// on a dense map, is grown only for the region that is chosen
// (GrowRegionPixels). Regions are whole 8-connected components, so one
// grown alone takes its pixels in the order it would in the scan.
struct RegionPixelLists {
  const ByteImage* edgeMap = nullptr;
  ByteImage* visited = nullptr;
  ByteImage* labels = nullptr;
  IntRect bounds{0, 0, 0, 0};
  std::vector<IntPoint> seeds;  // seed of label k at k - 1
  std::vector<uint64_t> spans;  // pending run starts of the labelling fill
  GrowthStack stack;

  int32_t ListCount() const { return int32_t(seeds.size()); }
};

}  // namespace morvend

#endif
