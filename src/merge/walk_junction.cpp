#include "merge/junction_bridge.h"

#include <optional>

namespace morvend {
namespace {

bool UnvisitedHead(const BoxImage& mark, const BoxImage& visited, IntPoint p) {
  return mark.At(p) == kMarkHead && !visited.At(p);
}

// Phase 1: from G along unvisited tail pixels, preferring the last one in
// neighbour order, until a head pixel is adjacent. Every step visits a new
// pixel, so the walk ends within the box's area. A pixel with no way on (a
// tail two pixels thick can lead into one) ends it without a junction.
std::optional<IntPoint> WalkTail(const BoxImage& mark, BoxImage& visited, IntPoint g,
                                 std::vector<IntPoint>& walk) {
  IntPoint current = g;
  visited.At(current) = 1;
  for (int64_t step = 0; step < mark.Area(); ++step) {
    walk.push_back(current);
    std::optional<IntPoint> next;
    for (int d = 0; d < kNeighbourCount; ++d) {
      const IntPoint n = ClampedNeighbour(mark, current, d);
      if (mark.At(n) == 0 || visited.At(n)) continue;
      if (mark.At(n) == kMarkHead) return n;
      next = n;
    }
    if (!next) return std::nullopt;
    current = *next;
    visited.At(current) = 1;
  }
  return std::nullopt;
}

// A head pixel next to `candidate` that the walk could go on to.
bool LeadsOn(const BoxImage& mark, const BoxImage& visited, IntPoint candidate) {
  for (int d = 0; d < kNeighbourCount; ++d) {
    const IntPoint m = ClampedNeighbour(mark, candidate, d);
    if ((m.x != candidate.x || m.y != candidate.y) && UnvisitedHead(mark, visited, m))
      return true;
  }
  return false;
}

// Phase 2: from the junction along unvisited head pixels. A single candidate
// is taken; among several (or where the head branches) the first one in
// neighbour order that leads on.
void WalkHead(const BoxImage& mark, BoxImage& visited, IntPoint junction,
              std::vector<IntPoint>& walk) {
  IntPoint current = junction;
  visited.At(current) = 1;
  for (int64_t step = 0; step < mark.Area(); ++step) {
    walk.push_back(current);
    IntPoint candidates[kNeighbourCount];
    int count = 0;
    for (int d = 0; d < kNeighbourCount; ++d) {
      const IntPoint n = ClampedNeighbour(mark, current, d);
      if (UnvisitedHead(mark, visited, n)) candidates[count++] = n;
    }
    std::optional<IntPoint> next;
    if (count == 1) next = candidates[0];
    for (int i = 0; !next && i < count; ++i)
      if (LeadsOn(mark, visited, candidates[i])) next = candidates[i];
    if (!next) return;
    current = *next;
    visited.At(current) = 1;
  }
}

}  // namespace

bool WalkJunction(const BoxImage& mark, const IntRect& box, IntPoint g,
                     std::vector<Point2d>& bridge) {
  bridge.clear();
  BoxImage visited;
  if (!AllocateBoxImage(visited, mark.width, mark.height)) return false;

  std::vector<IntPoint> walk;
  if (const std::optional<IntPoint> junction = WalkTail(mark, visited, g, walk))
    WalkHead(mark, visited, *junction, walk);

  bridge.reserve(walk.size());
  for (const IntPoint& p : walk) bridge.push_back({double(p.x + box.x0), double(p.y + box.y0)});
  return true;
}

}  // namespace morvend
