#include "output/write_output.h"

#include <algorithm>
#include <cmath>

#include "merge/vector_angle.h"
#include "entry/bezier_chain.h"
#include "output/close_chain.h"
#include "output/library_calls.h"

namespace morvend {
namespace {

constexpr double kNearCorner = 5.0;  // pixels on each axis, exclusive
// SplitBezier's points 1 to 5 are read: two handles, the cut anchor and two
// handles.
constexpr size_t kSplitPointsRead = 6;

bool IsNear(Point2d a, Point2d b) {
  return std::abs(a.x - b.x) < kNearCorner && std::abs(a.y - b.y) < kNearCorner;
}

// Nodes 0 .. count - 1 as chain points that stop on an outHandle, so that the
// next node's inHandle and the new chain follow.
void AppendLeadingNodes(const PathVector& nodes, int count, std::vector<Point2d>& chain) {
  for (int i = 0; i < count; ++i) {
    if (i > 0) chain.push_back(nodes[i].inHandle);
    chain.push_back(nodes[i].anchor);
    chain.push_back(nodes[i].outHandle);
  }
}

// The final chain, or empty when the merge's join state does not fit the path.
std::vector<Point2d> BuildFinalChain(const SmearContext& context,
                                     const std::vector<Point2d>& assembled,
                                     const MergeResult& merge) {
  static const PathVector kNoPath;
  const PathVector& path = context.pathVector ? *context.pathVector : kNoPath;
  std::vector<Point2d> chain;
  if (!merge.spliced) {
    chain = NodePoints(path);
    chain.insert(chain.end(), assembled.begin() + (path.empty() ? 0 : 1), assembled.end());
    return chain;
  }
  if (path.empty()) return chain;
  const int corner = FindCorner(assembled, kCornerAngle);
  if (corner != -1 && IsNear(assembled[corner], path.back().anchor)) {
    // The stroke re-traced the last segment up to a corner at its end: keep
    // the whole path and continue after that corner.
    chain = NodePoints(path);
    chain.insert(chain.end(), assembled.begin() + corner + 1, assembled.end());
    return chain;
  }
  // The new chain replaces the last segment, from the join node on.
  const int join = merge.join.index;
  if (join < 0 || join >= static_cast<int>(path.size())) return chain;
  AppendLeadingNodes(path, join, chain);
  if (join >= 1) chain.push_back(path[join].inHandle);
  chain.insert(chain.end(), assembled.begin(), assembled.end());
  return chain;
}

// Cuts the last segment a little before the end, so that the next stroke can
// re-trace a short piece; a failed cut leaves the segment whole.
void SplitLastSegment(const SmearContext& context, std::vector<Point2d>& chain) {
  const size_t n = chain.size();
  std::vector<Point2d> segment(chain.end() - kSegmentPoints, chain.end());
  std::vector<Point2d> halves;
  if (!TrySplitBezier(context, segment, halves) || halves.size() < kSplitPointsRead) return;
  chain[n - 3] = halves[1];
  chain[n - 2] = halves[5];
  chain.insert(chain.begin() + (n - 2), halves.begin() + 2, halves.begin() + 5);
}

}  // namespace

std::vector<Point2d> NodePoints(const PathVector& nodes) {
  std::vector<Point2d> points;
  if (nodes.empty()) return points;
  points.reserve(3 * nodes.size() - 2);
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) points.push_back(nodes[i].inHandle);
    points.push_back(nodes[i].anchor);
    if (i + 1 < nodes.size()) points.push_back(nodes[i].outHandle);
  }
  return points;
}

int FindCorner(const std::vector<Point2d>& chain, double threshold) {
  if (chain.size() < 5) return -1;
  for (size_t i = 2; i + 2 < chain.size(); i += 3) {
    const Point2d a = chain[i], b = chain[i + 1], c = chain[i + 2];
    // No handle, no angle: NaN fails the test.
    if (AngleBetween({a.x - b.x, a.y - b.y}, {c.x - b.x, c.y - b.y}) <= threshold)
      return static_cast<int>(i + 1);
  }
  return -1;
}

StageResult<std::vector<Point2d>> WriteOutput(const SmearContext& context,
                                              const std::vector<Point2d>& assembled,
                                              const MergeResult& merge) {
  if (!HasWholeSegment(assembled)) return StageFailure{kMorvendFailure};
  std::vector<Point2d> chain = BuildFinalChain(context, assembled, merge);
  if (!IsBezierChain(chain)) return StageFailure{kMorvendFailure};
  SplitLastSegment(context, chain);
  if (context.closePath) CloseChain(context, chain);
  return chain;
}

}  // namespace morvend
