// The crack graph held against a plain one built straight from the rules
// (corners in collection order, links up, left, right, down, terminal links
// last, costs from the anchor's pixel) on seeded random inputs: every field
// of every node must match bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "route/crack_costs.h"
#include "route/edge_magnitude.h"
#include "route_fixture.h"

namespace morvend {
namespace {

using GraphReference = test::RouteTest;

using test::Lcg;

// Index 0 is the start terminal and the last index the end terminal, with the corners between.
// `links[k]` and `costs[k]` describe the same link; a terminal's position and distances keep their
// defaults.
struct PlainNode {
  Point2d position{0, 0};
  float distStart = 0, distEnd = 0;
  int32_t l1Start = 0, l1End = 0;
  std::vector<int32_t> links;
  std::vector<float> costs;
};

// The graph as the rules state it, with no regard for speed.
std::vector<PlainNode> PlainGraph(int32_t w, int32_t h, const std::vector<Point2d>& points,
                                  const ByteImage& a, const ByteImage& b, const ByteImage& mask,
                                  Point2d s, Point2d e) {
  // One column and one row wider than the region, so that a step right or down from its last pixel
  // still indexes inside the table; -1 means no corner there.
  std::vector<int32_t> index(size_t(w + 1) * size_t(h + 1), -1);
  std::vector<uint8_t> pixel(index.size(), 0);
  const auto at = [&](int32_t x, int32_t y) { return size_t(y) * size_t(w + 1) + size_t(x); };
  std::vector<PlainNode> nodes(1);
  for (const Point2d& p : points) {
    const auto x = int32_t(p.x), y = int32_t(p.y);
    const int32_t cx[4] = {x, x + 1, x + 1, x}, cy[4] = {y, y, y + 1, y + 1};
    for (int32_t k = 0; k < 4; ++k) {
      // Corners at x = w or y = h get no node, and the bounds are tested before the mask is read.
      // A point at (-1, -1) still yields the corner (0, 0).
      if (cx[k] < 0 || cy[k] < 0 || cx[k] >= w || cy[k] >= h || mask.At(cx[k], cy[k]) != 0) continue;
      // Only the pixel's own top-left corner marks it: if that corner is masked or outside, the
      // pixel carries no crack, though its other corners may become nodes.
      if (k == 0) pixel[at(cx[k], cy[k])] = 1;
      // A corner shared by several pixels, or a repeated point, keeps the index of its first
      // appearance.
      if (index[at(cx[k], cy[k])] == -1) {
        index[at(cx[k], cy[k])] = int32_t(nodes.size());
        nodes.push_back({});
        nodes.back().position = {double(cx[k]), double(cy[k])};
      }
    }
  }
  const auto end = int32_t(nodes.size());
  nodes.push_back({});
  const auto isPixel = [&](int32_t x, int32_t y) { return x >= 0 && y >= 0 && pixel[at(x, y)] != 0; };

  uint8_t largest = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) largest = std::max(largest, PixelMagnitude(a.At(x, y), b.At(x, y)));
  // With no response anywhere this is 0, so a magnitude of 0 counts as strong and the crack stays
  // open.
  const float threshold = float(largest) / 2.35f;
  const auto separation = float(std::hypot(s.x - e.x, s.y - e.y));
  const auto distance = [](Point2d p, Point2d t) {
    // Computed in double and narrowed once at the end; rounding elsewhere could change the last
    // bit, which the comparison would report.
    return float(std::sqrt((p.x - t.x) * (p.x - t.x) + (p.y - t.y) * (p.y - t.y)));
  };
  // The sum is truncated, not its terms: offsets of 0.9 and 0.9 give 1, so the corner still links
  // to the terminal.
  const auto l1 = [](Point2d p, Point2d t) { return int32_t(std::fabs(p.x - t.x) + std::fabs(p.y - t.y)); };
  const auto crack = [&](int32_t x, int32_t y, bool horizontal) {
    const uint8_t m = PixelMagnitude(a.At(x, y), b.At(x, y));
    const uint8_t p = horizontal ? a.At(x, y) : b.At(x, y), q = horizontal ? b.At(x, y) : a.At(x, y);
    // Each step's anchor is either the node itself or the neighbour just found, so this index is
    // not -1 here.
    const PlainNode& anchor = nodes[size_t(index[at(x, y)])];
    if (float(m) < threshold && m == 0) return 1e9f;
    const double detour = float(double(anchor.distStart) + anchor.distEnd - separation);
    const double alpha = float(p / 255.0);
    // With p = 100, q = 50, m = 111 and no detour: 0.2 * 205 + 0.5 * (255 - 43.53) = 146.74.
    if (float(m) >= threshold)
      return float(0.3 * detour + 0.2 * (255.0 - q) + 0.5 * (255.0 - m * alpha));
    // The tenfold penalty spares the detour term. The same crack below the threshold costs about
    // 1467.35.
    return float(0.3 * detour + 10 * (0.2 * (255.0 - q)) + 10 * (0.5 * (255.0 - m * alpha)));
  };

  // Distances need a pass of their own: a crack up or left reads its neighbour's distances, and
  // that neighbour may have a higher index.
  for (int32_t i = 1; i < end; ++i) {
    PlainNode& node = nodes[size_t(i)];
    node.distStart = distance(node.position, s);
    node.distEnd = distance(node.position, e);
    node.l1Start = l1(node.position, s);
    node.l1End = l1(node.position, e);
  }
  for (int32_t i = 1; i < end; ++i) {
    PlainNode& node = nodes[size_t(i)];
    const auto x = int32_t(node.position.x), y = int32_t(node.position.y);
    // Neighbour, crack anchor and orientation, pixels that may carry it.
    const struct {
      // The anchor is the crack's upper or left end, so both directions share one cost. Either
      // pixel beside the crack is enough to carry it.
      int32_t nx, ny, ax, ay;
      bool horizontal;
      bool carried;
    } steps[4] = {
        {x, y - 1, x, y - 1, false, isPixel(x, y - 1) || isPixel(x - 1, y - 1)},
        {x - 1, y, x - 1, y, true, isPixel(x - 1, y) || isPixel(x - 1, y - 1)},
        {x + 1, y, x, y, true, isPixel(x, y) || isPixel(x, y - 1)},
        {x, y + 1, x, y, false, isPixel(x, y) || isPixel(x - 1, y)},
    };
    for (const auto& step : steps) {
      if (step.nx < 0 || step.ny < 0 || step.nx > w || step.ny > h || !step.carried) continue;
      const int32_t n = index[at(step.nx, step.ny)];
      // A carried crack can still end at a masked corner or on the outer border, where there is no
      // node.
      if (n == -1) continue;
      node.links.push_back(n);
      node.costs.push_back(crack(step.ax, step.ay, step.horizontal));
    }
    // The start wins when both terminals are in reach, so a corner links to one at most. The cost
    // is 0 or 1, the square of the truncated distance.
    if (node.l1Start < 2) {
      node.links.push_back(0);
      node.costs.push_back(float(node.l1Start * node.l1Start));
      nodes[0].links.push_back(i);
      nodes[0].costs.push_back(float(node.l1Start * node.l1Start));
    } else if (node.l1End < 2) {
      node.links.push_back(end);
      node.costs.push_back(float(node.l1End * node.l1End));
      nodes[size_t(end)].links.push_back(i);
      nodes[size_t(end)].costs.push_back(float(node.l1End * node.l1End));
    }
  }
  return nodes;
}

TEST_F(GraphReference, EveryNodeMatchesThePlainGraph) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    Lcg rng{seed};
    const int32_t w = 8 + rng.Below(40), h = 8 + rng.Below(40);
    MakeRoi(w, h);
    const bool quiet = seed % 10 == 0;  // nothing responds: the threshold is 0
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        // Many zero responses, so that closed cracks occur.
        edgeA.get().At(x, y) = quiet || rng.Below(4) == 0 ? 0 : uint8_t(rng.Below(256));
        edgeB.get().At(x, y) = quiet || rng.Below(4) == 0 ? 0 : uint8_t(rng.Below(256));
        mask.get().At(x, y) = rng.Below(12) == 0 ? 1 : 0;
      }
    // Blobs and stray points, some repeated, some on or past the border.
    contour.clear();
    AddBlobs(rng, w, h, 3, 1, 5, 5, contour);
    for (int32_t k = 0; k < 20; ++k) contour.push_back({double(rng.Below(w + 2) - 1), double(rng.Below(h + 2) - 1)});
    // Coordinates in tenths put the terminals off the pixel grid, which exercises the truncated
    // distances and the float rounding.
    const Point2d s{rng.Below(w * 10) / 10.0, rng.Below(h * 10) / 10.0};
    const Point2d e{rng.Below(w * 10) / 10.0, rng.Below(h * 10) / 10.0};

    ASSERT_EQ(Build(s, e), kMorvendOk) << "seed " << seed;
    const std::vector<PlainNode> plain =
        PlainGraph(w, h, contour, edgeA.get(), edgeB.get(), mask.get(), s, e);
    // Must hold before the loop, which indexes `plain` by the built graph's count.
    ASSERT_EQ(Nodes().count, int32_t(plain.size())) << "seed " << seed;
    for (int32_t i = 0; i < Nodes().count; ++i) {
      const SearchNode& node = Node(i);
      const PlainNode& want = plain[size_t(i)];
      // The plain graph leaves the terminals' geometry unset, so only their links and costs are
      // compared.
      const bool corner = i > 0 && i + 1 < Nodes().count;
      if (corner) {
        ASSERT_EQ(node.position.x, want.position.x) << "seed " << seed << " node " << i;
        ASSERT_EQ(node.position.y, want.position.y) << "seed " << seed << " node " << i;
        EXPECT_EQ(node.distStart, want.distStart) << "seed " << seed << " node " << i;
        EXPECT_EQ(node.distEnd, want.distEnd) << "seed " << seed << " node " << i;
        EXPECT_EQ(node.l1Start, want.l1Start) << "seed " << seed << " node " << i;
        EXPECT_EQ(node.l1End, want.l1End) << "seed " << seed << " node " << i;
      }
      // Compares order as well as content, and stops on a mismatch because the costs below are
      // paired by position.
      ASSERT_EQ(Links(node), want.links) << "seed " << seed << " node " << i;
      for (size_t k = 0; k < want.costs.size(); ++k)
        EXPECT_EQ(std::memcmp(&node.costs[k], &want.costs[k], sizeof(float)), 0)
            << "seed " << seed << " node " << i << " link " << k << ": " << node.costs[k]
            << " against " << want.costs[k];
      // Unused slots must hold -1 and 0, so nothing stale remains past the neighbour count.
      for (int32_t k = node.neighbourCount; k < kMaxNeighbours; ++k) {
        EXPECT_EQ(node.neighbours[k], -1) << "seed " << seed << " node " << i;
        EXPECT_EQ(node.costs[k], 0.0f) << "seed " << seed << " node " << i;
      }
    }
    // Released each round, since the next seed builds a region of another size.
    FreeNodeTable(search);
    edgeA.Free(), edgeB.Free(), mask.Free();
  }
}

}  // namespace
}  // namespace morvend
