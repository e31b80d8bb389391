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

uint64_t Pack(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32; }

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
  static_assert(sizeof(IntPoint) == sizeof(uint64_t));
  // Everything the loop touches lives in locals: the byte stores would
  // otherwise force reloads of any pointer kept in memory.
  const ptrdiff_t stride = visited.rowLength;
  uint8_t* const marks = visited.Block();
  uint8_t* const labelBlock = labels.Block();
  uint64_t* const pending = stack.cells.get();
  IntPoint* const out = regions.cells.get() + regions.count;
  const int32_t xLow = bounds.x0, xHigh = bounds.x1 - 1;
  const int32_t yLow = bounds.y0, yHigh = bounds.y1 - 1;
  constexpr uint64_t kRow = uint64_t(1) << 32;
  size_t top = 0, taken = 0;

  pending[top++] = Pack(seed.x, seed.y);
  marks[seed.y * stride + seed.x] = 1;
  while (top != 0) {
    const uint64_t q = pending[--top];
    const int32_t x = int32_t(uint32_t(q)), y = int32_t(uint32_t(q >> 32));
    const ptrdiff_t at = y * stride + x;
    labelBlock[at] = label;
    std::memcpy(out + taken++, &q, sizeof q);
    if (x > xLow && x < xHigh && y > yLow && y < yHigh) {
      // Inside the bounds no neighbour needs clamping, and x - 1 and y - 1
      // do not borrow, so a neighbour is q plus a constant. (Branches beat
      // a branch-free push here: they let the next pop run ahead.)
      uint8_t* const centre = marks + at;
      const auto visit = [&](ptrdiff_t offset, uint64_t neighbour) {
        uint8_t* const mark = centre + offset;
        if (*mark != 0) return;
        *mark = 1;
        pending[top++] = neighbour;
      };
      visit(-stride - 1, q - kRow - 1);
      visit(-stride, q - kRow);
      visit(-stride + 1, q - kRow + 1);
      visit(-1, q - 1);
      visit(1, q + 1);
      visit(stride - 1, q + kRow - 1);
      visit(stride, q + kRow);
      visit(stride + 1, q + kRow + 1);
    } else {
      // Clamped neighbours may repeat a pixel; its mark stops the second push.
      for (const Offset& o : kNeighbourOrder) {
        const int32_t nx = std::clamp(x + o.dx, xLow, xHigh);
        const int32_t ny = std::clamp(y + o.dy, yLow, yHigh);
        uint8_t& mark = marks[ny * stride + nx];
        if (mark != 0) continue;
        mark = 1;
        pending[top++] = Pack(nx, ny);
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
