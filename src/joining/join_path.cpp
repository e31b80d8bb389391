#include "joining/join_path.h"

#include <algorithm>
#include <cmath>

#include "entry/path_library.h"
#include "joining/stroke_record.h"

namespace morvend {
namespace {

double Distance(Point2d a, Point2d b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Half the previous stroke's length. The record is outside input, so the
// difference is taken in double: INT32_MIN to INT32_MAX must not overflow.
double WalkBackLength(const platform::NativePath& strokeFilePath) {
  int32_t record[kStrokeRecordValues] = {0, 0, 0, 0};
  RecallStroke(strokeFilePath, record);
  const double dx = double(record[2]) - double(record[0]);
  const double dy = double(record[3]) - double(record[1]);
  return std::hypot(dx, dy) / 2.0;
}

// Index of the tail's first node: walk back from the last node until the
// anchors passed cover `reach`. A non-finite anchor distance stops the walk.
size_t TailStart(const PathVector& path, double reach) {
  size_t first = path.size() - 1;
  double running = 0.0;
  while (reach > 0.0 && first > 0) {
    --first;
    running += Distance(path[first].anchor, path[first + 1].anchor);
    if (!(running < reach)) break;
  }
  return first;
}

bool RasterizeTail(StrevolinFn strevolin, PathVector& tail, std::vector<IntPoint>& pixels) {
  if (strevolin == nullptr) return false;
  try {
    return strevolin(&tail, CallerHolder(pixels)) == kStrevolinOk;
  } catch (...) {
    return false;
  }
}

// The newest positions first, at most kMaxJoinPositions of them examined.
void KeepNewestInRoi(const std::vector<IntPoint>& pixels, const IntRect& roi,
                     std::vector<IntPoint>& joinPoints) {
  const size_t examined = std::min(pixels.size(), kMaxJoinPositions);
  joinPoints.reserve(examined);
  for (size_t k = 0; k < examined; ++k) {
    const IntPoint p = pixels[pixels.size() - 1 - k];
    if (p.x < roi.x0 || p.x >= roi.x1 || p.y < roi.y0 || p.y >= roi.y1) continue;
    joinPoints.push_back({p.x - roi.x0, p.y - roi.y0});
  }
}

}  // namespace

StageResult<std::vector<IntPoint>> JoinExistingPath(const SmearContext& context) {
  std::vector<IntPoint> joinPoints;
  const PathVector* path = context.pathVector;
  if (path == nullptr || path->empty()) return joinPoints;

  // Two nodes (or a path that setup did not trim): the whole path, without
  // reading the record.
  const size_t first =
      path->size() < 3 ? 0 : TailStart(*path, WalkBackLength(context.strokeFilePath));
  PathVector tail(path->begin() + std::ptrdiff_t(first), path->end());
  tail.front().inHandle = tail.front().anchor;  // the tail starts exactly at its anchor

  std::vector<IntPoint> pixels;
  if (!RasterizeTail(context.Strevolin, tail, pixels)) return StageFailure{kMorvendFailure};
  KeepNewestInRoi(pixels, context.roiRect, joinPoints);
  return joinPoints;
}

}  // namespace morvend
