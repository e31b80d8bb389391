#include "route/crack_costs.h"

#include <cmath>

namespace morvend {
namespace {

// The magnitude depends only on the two bytes, so the fourth roots are taken
// once for all 65536 pairs instead of once per ROI pixel (640,000 for an
// 800x800 ROI). A constant table, not state: every call sees the same values.
struct MagnitudeTable {
  uint8_t value[256][256];
  MagnitudeTable() {
    for (int32_t a = 0; a < 256; ++a) {
      for (int32_t b = 0; b < 256; ++b) {
        value[a][b] = PixelMagnitude(uint8_t(a), uint8_t(b));
      }
    }
  }
};

const MagnitudeTable& Magnitudes() {
  static const MagnitudeTable table;
  return table;
}

float LinkCost(const SearchNode& anchor, const SearchNode& other, const ByteImage& edgeImageA,
               const ByteImage& edgeImageB, const ByteImage& magnitude, float threshold,
               float separation) {
  // The anchor is the left or upper end; the crack belongs to its pixel: the
  // pixel below a horizontal crack, right of a vertical one.
  const bool horizontal = anchor.position.y == other.position.y;
  const auto x = int32_t(anchor.position.x), y = int32_t(anchor.position.y);
  const uint8_t a = edgeImageA.At(x, y), b = edgeImageB.At(x, y);
  const CrackSample crack{magnitude.At(x, y), horizontal ? a : b, horizontal ? b : a,
                          anchor.distStart, anchor.distEnd};
  return CrackCost(crack, threshold, separation);
}

bool IsAnchorOf(const SearchNode& node, const SearchNode& other) {
  return node.position.y == other.position.y ? node.position.x < other.position.x
                                             : node.position.y < other.position.y;
}

float SquaredL1(int32_t l1) { return float(int64_t(l1) * l1); }

}  // namespace

uint8_t PixelMagnitude(uint8_t a, uint8_t b) {
  const float p = float(int32_t(a) * a), q = float(int32_t(b) * b);
  const float product = 4.0f * p * q, difference = (p - q) * (p - q);
  const float sum = product + difference;
  float m = std::pow(sum, 0.25f);
  if (!(m < 255.0f)) m = 255.0f;
  return uint8_t(m);
}

bool EdgeMagnitude(HostAllocator* allocator, const ByteImage& edgeImageA,
                   const ByteImage& edgeImageB, int32_t width, int32_t height,
                   ByteImage& magnitude, uint8_t& largest) {
  largest = 0;
  if (!AllocateImage(allocator, magnitude, width, height)) return false;
  const MagnitudeTable& table = Magnitudes();
  uint8_t top = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* rowA = edgeImageA.rows[y];
    const uint8_t* rowB = edgeImageB.rows[y];
    uint8_t* out = magnitude.rows[y];
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t m = table.value[rowA[x]][rowB[x]];
      out[x] = m;
      top = m > top ? m : top;
    }
  }
  largest = top;
  return true;
}

float MagnitudeThreshold(uint8_t largestMagnitude) { return float(largestMagnitude) / 2.35f; }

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
    return 2;
  }
  const float threshold = MagnitudeThreshold(largest);
  const double sx = search.start.x - search.end.x, sy = search.start.y - search.end.y;
  const auto separation = float(std::sqrt(sx * sx + sy * sy));

  NodeTable& table = *search.nodes;
  SearchNode* nodes = table.array;
  const int32_t endIndex = table.count - 1;
  for (int32_t i = 0; i < table.count; ++i) {
    SearchNode& node = nodes[i];
    for (int32_t k = 0; k < node.neighbourCount; ++k) {
      const int32_t n = node.neighbours[k];
      if (i == kStartNode || n == kStartNode) {
        node.costs[k] = SquaredL1(nodes[i == kStartNode ? n : i].l1Start);
      } else if (i == endIndex || n == endIndex) {
        node.costs[k] = SquaredL1(nodes[i == endIndex ? n : i].l1End);
      } else {
        const SearchNode& other = nodes[n];
        const bool nodeIsAnchor = IsAnchorOf(node, other);
        node.costs[k] = LinkCost(nodeIsAnchor ? node : other, nodeIsAnchor ? other : node,
                                 search.edgeImageA, search.edgeImageB, magnitude.get(),
                                 threshold, separation);
      }
    }
  }
  return 0;
}

}  // namespace morvend
