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

// float(p / 255.0) for every byte p, folded at compile time (the division is
// correctly rounded either way), so that no crack waits on a division.
struct AlongWeights {
  float value[256];
  constexpr AlongWeights() : value{} {
    for (int32_t p = 0; p < 256; ++p) value[p] = float(p / 255.0);
  }
};
constexpr AlongWeights kAlongWeights;

// What the cost of a crack takes from its anchor corner and the anchor's
// pixel, the same for the crack to its right and the one below it.
struct AnchorTerms {
  float magnitude;
  bool closed;        // no response while something in the ROI responds
  double weakFactor;  // 1 for a strong crack, 10 for a weak one
  double detourTerm;  // 0.3 * detour; the detour is 0 on the segment S-E
};

inline AnchorTerms TermsOfAnchor(uint8_t magnitude, float distStart, float distEnd,
                                 float threshold, float separation) {
  const float m = magnitude;
  const double detour = float(double(distStart) + distEnd - separation);
  return {m, m < threshold && magnitude == 0, m >= threshold ? 1.0 : 10.0, 0.3 * detour};
}

// The cost of a crack from its anchor's terms and the two responses.
inline float CostAlong(const AnchorTerms& anchor, uint8_t along, uint8_t across) {
  if (anchor.closed) return kClosedCost;
  const double alpha = kAlongWeights.value[along];
  const double acrossTerm = 0.2 * (255.0 - across);
  const double alongTerm = 0.5 * (255.0 - anchor.magnitude * alpha);
  return float(anchor.detourTerm + anchor.weakFactor * acrossTerm + anchor.weakFactor * alongTerm);
}

}  // namespace

float CrackCost(const CrackSample& crack, float threshold, float separation) {
  return CostAlong(
      TermsOfAnchor(crack.magnitude, crack.distStart, crack.distEnd, threshold, separation),
      crack.along, crack.across);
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
  // anchor, and written into both ends' lists. What the node's pixel gives
  // is read once for the node (the stores into the table could otherwise
  // alias it).
  const uint8_t* const* rowsA = search.edgeImageA.rows;
  const uint8_t* const* rowsB = search.edgeImageB.rows;
  const uint8_t* const* rowsM = magnitude.get().rows;
  for (int32_t i = 1; i < endIndex; ++i) {
    SearchNode& node = nodes[i];
    const Point2d position = node.position;
    const auto x = int32_t(position.x), y = int32_t(position.y);
    const int32_t count = node.neighbourCount;
    const uint8_t a = rowsA[y][x], b = rowsB[y][x];
    const AnchorTerms anchor =
        TermsOfAnchor(rowsM[y][x], node.distStart, node.distEnd, threshold, separation);
    for (int32_t k = 0; k < count; ++k) {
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
      const bool horizontal = position.y == other.position.y;
      const float cost = horizontal ? CostAlong(anchor, a, b) : CostAlong(anchor, b, a);
      node.costs[k] = cost;
      const int32_t back = EntryOf(other, i);
      if (back >= 0) other.costs[back] = cost;
    }
  }
  return kMorvendOk;
}

}  // namespace morvend
