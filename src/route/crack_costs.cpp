#include "route/crack_costs.h"

#include <cmath>

#include "route/edge_magnitude.h"

namespace morvend {
namespace {

// A crack belongs to the pixel of its anchor, the left or upper corner: the
// pixel below a horizontal crack, right of a vertical one.
bool IsAnchorOf(const SearchNode& node, const SearchNode& other) {
  return node.position.y == other.position.y ? node.position.x < other.position.x
                                             : node.position.y < other.position.y;
}

int32_t EntryOf(const SearchNode& node, int32_t neighbour) {
  for (int32_t k = 0; k < node.neighbourCount; ++k)
    if (node.neighbours[k] == neighbour) return k;
  return -1;
}

float SquaredL1(int32_t l1) { return float(int64_t(l1) * l1); }

}  // namespace

float CrackCost(const CrackSample& crack, float threshold, float separation) {
  const float m = crack.magnitude;
  if (m < threshold && crack.magnitude == 0) return kClosedCost;
  const double detour = float(double(crack.distStart) + crack.distEnd - separation);
  const double alpha = float(crack.along / 255.0);
  const double acrossTerm = 0.2 * (255.0 - crack.across);
  const double alongTerm = 0.5 * (255.0 - m * alpha);
  const double weakFactor = m >= threshold ? 1.0 : 10.0;
  return float(0.3 * detour + weakFactor * acrossTerm + weakFactor * alongTerm);
}

int32_t ComputeCosts(PathSearch& search) {
  ScopedByteImage magnitude(search.allocator);
  uint8_t largest = 0;
  if (!EdgeMagnitude(search.allocator, search.edgeImageA, search.edgeImageB, search.width,
                     search.height, magnitude.get(), largest)) {
    return kMorvendAllocatorRefused;
  }
  const float threshold = MagnitudeThreshold(largest);
  const double sx = search.start.x - search.end.x, sy = search.start.y - search.end.y;
  const auto separation = float(std::sqrt(sx * sx + sy * sy));

  NodeTable& table = *search.nodes;
  SearchNode* nodes = table.array;
  const int32_t endIndex = table.count - 1;
  SearchNode& startNode = nodes[kStartNode];
  for (int32_t k = 0; k < startNode.neighbourCount; ++k)
    startNode.costs[k] = SquaredL1(nodes[startNode.neighbours[k]].l1Start);
  SearchNode& endNode = nodes[endIndex];
  for (int32_t k = 0; k < endNode.neighbourCount; ++k)
    endNode.costs[k] = SquaredL1(nodes[endNode.neighbours[k]].l1End);

  // A crack costs the same both ways: it is worked out once, from its
  // anchor, and written into both ends' lists.
  for (int32_t i = 1; i < endIndex; ++i) {
    SearchNode& node = nodes[i];
    const auto x = int32_t(node.position.x), y = int32_t(node.position.y);
    for (int32_t k = 0; k < node.neighbourCount; ++k) {
      const int32_t n = node.neighbours[k];
      if (n == kStartNode) {
        node.costs[k] = SquaredL1(node.l1Start);
        continue;
      }
      if (n == endIndex) {
        node.costs[k] = SquaredL1(node.l1End);
        continue;
      }
      SearchNode& other = nodes[n];
      if (!IsAnchorOf(node, other)) continue;
      const bool horizontal = node.position.y == other.position.y;
      const uint8_t a = search.edgeImageA.At(x, y), b = search.edgeImageB.At(x, y);
      const CrackSample crack{magnitude.get().At(x, y), horizontal ? a : b, horizontal ? b : a,
                              node.distStart, node.distEnd};
      const float cost = CrackCost(crack, threshold, separation);
      node.costs[k] = cost;
      const int32_t back = EntryOf(other, i);
      if (back >= 0) other.costs[back] = cost;
    }
  }
  return kMorvendOk;
}

}  // namespace morvend
