#include "contour/seed_regions.h"

#include <algorithm>
#include <cstring>

#include "contour/nearest_pixels.h"
#include "contour/search_window.h"

namespace morvend {
namespace {

constexpr int32_t kFirstWindowModeWithPath = 3;

struct Offset {
  int32_t dx, dy;
};
constexpr Offset kNeighbourOrder[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

size_t PixelCount(const ByteImage& image) {
  return size_t(image.rowLength) * size_t(image.rowCount);
}

}  // namespace

void ResetSeedImages(const ByteImage& edgeMap, ByteImage& visited, ByteImage& labels) {
  const size_t area = PixelCount(edgeMap);
  std::memset(labels.Block(), 0, area);
  const uint8_t* edge = edgeMap.Block();
  uint8_t* marks = visited.Block();
  for (size_t i = 0; i < area; ++i) marks[i] = edge[i] == 0 ? 1 : 0;
}

void GrowRegion(IntPoint seed, IntRect bounds, ByteImage& visited, ByteImage& labels,
                uint8_t label, RegionPixelLists& regions, GrowthStack& stack) {
  // Everything the loop touches lives in locals: the byte stores would
  // otherwise force reloads of any pointer kept in memory.
  const ptrdiff_t stride = visited.rowLength;
  uint8_t* const marks = visited.Block();
  uint8_t* const labelBlock = labels.Block();
  IntPoint* const pending = stack.cells.get();
  IntPoint* const out = regions.cells.get() + regions.count;
  const int32_t xLow = bounds.x0, xHigh = bounds.x1 - 1;
  const int32_t yLow = bounds.y0, yHigh = bounds.y1 - 1;
  size_t top = 0, taken = 0;

  pending[top++] = seed;
  marks[seed.y * stride + seed.x] = 1;
  while (top != 0) {
    const IntPoint p = pending[--top];
    const ptrdiff_t at = p.y * stride + p.x;
    labelBlock[at] = label;
    out[taken++] = p;
    if (p.x > xLow && p.x < xHigh && p.y > yLow && p.y < yHigh) {
      // Inside the bounds no neighbour needs clamping. The slot above the
      // top is written every time and kept only for a claimed neighbour; the
      // mark is set either way (an unclaimable pixel's mark is 1 already).
      uint8_t* const centre = marks + at;
      const auto visit = [&](ptrdiff_t offset, int32_t dx, int32_t dy) {
        uint8_t* const mark = centre + offset;
        const size_t claimed = *mark == 0 ? 1 : 0;
        *mark = 1;
        pending[top] = IntPoint{p.x + dx, p.y + dy};
        top += claimed;
      };
      visit(-stride - 1, -1, -1);
      visit(-stride, 0, -1);
      visit(-stride + 1, 1, -1);
      visit(-1, -1, 0);
      visit(1, 1, 0);
      visit(stride - 1, -1, 1);
      visit(stride, 0, 1);
      visit(stride + 1, 1, 1);
    } else {
      // Clamped neighbours may repeat a pixel; its mark stops the second push.
      for (const Offset& o : kNeighbourOrder) {
        const int32_t x = std::clamp(p.x + o.dx, xLow, xHigh);
        const int32_t y = std::clamp(p.y + o.dy, yLow, yHigh);
        uint8_t& mark = marks[y * stride + x];
        if (mark != 0) continue;
        mark = 1;
        pending[top++] = IntPoint{x, y};
      }
    }
  }
  regions.count += taken;
}

int32_t CollectSeedRegions(const SmearContext& context, IntPoint firstPoint, int32_t windowMode,
                           ByteImage& visited, ByteImage& labels,
                           std::vector<RegionRecord>& firstRecords, RegionPixelLists& regions,
                           GrowthStack& stack) {
  const ByteImage& edgeMap = context.edgeMap;
  const size_t area = PixelCount(edgeMap);
  regions.Reserve(area);
  stack.Reserve(area + 1);
  firstRecords.clear();
  regions.Clear();
  ResetSeedImages(edgeMap, visited, labels);

  const int32_t mode = context.hasPath ? kFirstWindowModeWithPath : windowMode;
  const IntRect window =
      SearchWindow(firstPoint.x, firstPoint.y, mode, context.roiWidth, context.roiHeight);
  if (IsNoWindow(window)) return 5;

  const IntRect bounds{0, 0, context.roiWidth, context.roiHeight};
  int32_t labelCount = 0;
  for (int32_t y = window.y0; y < window.y1 && labelCount < kMaxRegionLabel; ++y) {
    const uint8_t* edgeRow = edgeMap.rows[y];
    const uint8_t* markRow = visited.rows[y];
    for (int32_t x = window.x0; x < window.x1; ++x) {
      if (edgeRow[x] != 255 || markRow[x] != 0) continue;
      ++labelCount;
      regions.OpenList();
      GrowRegion(IntPoint{x, y}, bounds, visited, labels, uint8_t(labelCount), regions, stack);
      if (labelCount == kMaxRegionLabel) break;
    }
  }
  if (labelCount == 0) return 4;

  NearestByLabel nearest;
  FindNearestByLabel(labels, window, firstPoint, nearest);
  firstRecords.reserve(size_t(labelCount));
  for (int32_t k = 1; k <= labelCount; ++k) firstRecords.push_back(nearest.Record(k));
  return 0;
}

}  // namespace morvend
