// What the seed scan and the matching hand on: one record per labelled
// region, and the pixels of every region in the order growth took them.
#ifndef MORVEND_CONTOUR_REGION_LISTS_H
#define MORVEND_CONTOUR_REGION_LISTS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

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

// The region pixel lists: list k - 1 holds the pixels of label k. All lists
// share one block of capacity ROI area (a pixel joins at most one region per
// scan), so growth never reallocates; integer cells halve the memory traffic
// of a region covering most of the ROI.
struct RegionPixelLists {
  std::unique_ptr<IntPoint[]> cells;
  size_t capacity = 0;
  size_t count = 0;           // cells used by all lists together
  std::vector<size_t> starts;  // first cell of each list

  // Keeps the block when it is large enough already.
  void Reserve(size_t pixelCapacity);
  void Clear() {
    count = 0;
    starts.clear();
  }
  // Starts a new, empty list at the end; growth appends to the last list.
  void OpenList() { starts.push_back(count); }
  int32_t ListCount() const { return int32_t(starts.size()); }
  std::span<const IntPoint> List(int32_t index) const {
    const size_t end = size_t(index) + 1 < starts.size() ? starts[size_t(index) + 1] : count;
    return {cells.get() + starts[size_t(index)], end - starts[size_t(index)]};
  }
};

// The last-in, first-out stack of one region growth, kept between growths so
// that it is allocated once per run. A cell holds a point as x | y << 32, in
// the byte layout of IntPoint: one 8-byte store and load per point, where a
// point pushed as two 4-byte halves and taken off at once would stall the
// load behind both stores.
struct GrowthStack {
  std::unique_ptr<uint64_t[]> cells;
  size_t capacity = 0;

  void Reserve(size_t cellCapacity);
};

}  // namespace morvend

#endif
