#include "merge/junction_bridge.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace morvend {
namespace {

struct WideBox {
  int64_t x0, y0, x1, y1;
};

IntPoint Truncated(const Point2d& p) {
  return {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
}

// Grows the box so that it holds p with a free column and row on the left
// and top of it.
void Widen(WideBox& box, const Point2d& point) {
  const IntPoint p = Truncated(point);
  if (p.x <= box.x0) box.x0 = int64_t{p.x} - 1;
  if (p.x >= box.x1) box.x1 = int64_t{p.x} + 1;
  if (p.y <= box.y0) box.y0 = int64_t{p.y} - 1;
  if (p.y >= box.y1) box.y1 = int64_t{p.y} + 1;
}

// The box must fit an IntRect and its images a 32-bit byte count, as every
// image of this library does; a path far off the image cannot ask for more.
bool Representable(const WideBox& box) {
  constexpr int64_t kLow = std::numeric_limits<int32_t>::min();
  constexpr int64_t kHigh = std::numeric_limits<int32_t>::max();
  for (int64_t v : {box.x0, box.y0, box.x1, box.y1})
    if (v < kLow || v > kHigh) return false;
  const int64_t width = box.x1 - box.x0, height = box.y1 - box.y0;
  return width > 0 && height > 0 && width <= kHigh / height;
}

IntPoint InBox(const Point2d& point, const IntRect& box) {
  const IntPoint p = Truncated(point);
  return {p.x - box.x0, p.y - box.y0};
}

// Flood fill from G over tail pixels; true as soon as a head pixel turns up.
bool ReachesHead(const BoxImage& mark, IntPoint g) {
  BoxImage visited;
  if (!AllocateBoxImage(visited, mark.width, mark.height)) return false;
  visited.At(g) = 1;
  std::vector<IntPoint> pending{g};
  while (!pending.empty()) {
    const IntPoint c = pending.back();
    pending.pop_back();
    for (int d = 0; d < kNeighbourCount; ++d) {
      const IntPoint n = ClampedNeighbour(mark, c, d);
      if (mark.At(n) == 0 || visited.At(n)) continue;
      if (mark.At(n) == kMarkHead) return true;
      visited.At(n) = 1;
      pending.push_back(n);
    }
  }
  return false;
}

}  // namespace

bool FindJunction(const SmearContext& context, const std::vector<Point2d>& raster,
                  const std::vector<Point2d>& route, int32_t window, Junction& junction) {
  junction = Junction{};
  const size_t limit = static_cast<size_t>(std::max(window, 0));
  WideBox box{context.imageWidth, context.imageHeight, 0, 0};

  const size_t headCount = std::min(limit, route.size());
  for (size_t i = 0; i < headCount; ++i) {
    junction.head.push_back(route[i]);
    Widen(box, route[i]);
  }
  const size_t tailStart = raster.size() - std::min(limit, raster.size());
  for (size_t i = raster.size(); i-- > tailStart;) {
    junction.tail.push_back(raster[i]);
    Widen(box, raster[i]);
  }
  if (junction.tail.empty() || !Representable(box)) return false;
  junction.box = {static_cast<int32_t>(box.x0), static_cast<int32_t>(box.y0),
                  static_cast<int32_t>(box.x1), static_cast<int32_t>(box.y1)};

  BoxImage mark;
  if (!AllocateBoxImage(mark, junction.box.x1 - junction.box.x0,
                        junction.box.y1 - junction.box.y0))
    return false;
  for (const Point2d& p : junction.head) mark.At(InBox(p, junction.box)) = kMarkHead;
  // Second, so that a pixel both pieces share counts as tail.
  for (const Point2d& p : junction.tail) mark.At(InBox(p, junction.box)) = kMarkTail;

  junction.g = InBox(junction.tail.back(), junction.box);
  if (!ReachesHead(mark, junction.g)) return false;
  junction.mark = std::move(mark);
  return true;
}

}  // namespace morvend
