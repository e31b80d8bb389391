/*
 * Turns the existing path's final segment into pixels and describes the node that segment starts
 * from. A two-node copy goes to the path library, and the integer pixels it yields are converted
 * to doubles only after it reports success, so a failed call leaves the raster empty.
 */
#include "merge/last_segment.h"

#include <cmath>
#include <numbers>

#include "entry/path_library.h"
#include "merge/vector_angle.h"

namespace morvend {
namespace {

constexpr double kOppositeTolerance = 1e-6;  // radians from a straight angle

Point2d Minus(Point2d a, Point2d b) { return {a.x - b.x, a.y - b.y}; }

JoinNode JoinNodeOf(const PathVector& path) {
  const PathNode& node = path[path.size() - 2];
  return {static_cast<int32_t>(path.size() - 2), node.anchor, Minus(node.outHandle, node.anchor),
          IsCornerNode(node)};
}

}  // namespace

bool IsCornerNode(const PathNode& node) {
  const Point2d out = Minus(node.outHandle, node.anchor);
  const Point2d in = Minus(node.inHandle, node.anchor);
  const double angle = AngleBetween(in, out);
  if (std::isnan(angle)) return false;  // a handle of no length
  return std::fabs(angle - std::numbers::pi) > kOppositeTolerance;
}

bool RasterizeLastSegment(const SmearContext& context, std::vector<Point2d>& raster,
                          JoinNode& join) {
  raster.clear();
  // Too short a path is no failure: the raster stays empty and join keeps the caller's values.
  if (context.pathVector == nullptr || context.pathVector->size() < 2) return true;
  const PathVector& path = *context.pathVector;
  // Filled before rasterising, so join is set even when the call below fails. A path of 5 nodes
  // gives index 3.
  join = JoinNodeOf(path);

  // The segment alone: its first node without the handle that leads into it.
  PathVector lastSegment{path[path.size() - 2], path[path.size() - 1]};
  lastSegment[0].inHandle = lastSegment[0].anchor;

  std::vector<IntPoint> pixels;
  try {
    if (context.Strevolin(&lastSegment, CallerHolder(pixels)) != kStrevolinOk) return false;
  } catch (...) {
    return false;
  }
  raster.reserve(pixels.size());
  for (const IntPoint& p : pixels) raster.push_back({double(p.x), double(p.y)});
  return true;
}

}  // namespace morvend
