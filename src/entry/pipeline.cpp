#include "entry/pipeline.h"

#include "contour/follow_contour.h"
#include "edges/edge_map.h"
#include "fitting/fit_curve.h"
#include "joining/join_path.h"
#include "joining/stroke_record.h"
#include "merge/merge_path.h"
#include "output/assemble_path.h"
#include "output/write_output.h"
#include "route/blocking_mask.h"
#include "route/path_search.h"

namespace morvend {

int32_t RunPipeline(const SmearContext& context, StageImages& images,
                    std::vector<Point2d>& produced) {
  if (int32_t code = BuildEdgeMap(context, images)) return code;

  ContourResult contour;
  if (int32_t code = FollowContour(context, images.edgeMap, contour)) return code;

  std::vector<IntPoint> joinPoints;
  if (!JoinExistingPath(context, joinPoints)) return kMorvendFailure;

  ScopedByteImage mask(context.allocator);
  if (!BuildBlockingMask(context, joinPoints, contour.snapStart, mask.get()))
    return kMorvendFailure;

  std::vector<Point2d> route;
  if (int32_t code = FindRoute(context, images, contour, mask.get(), route)) return code;

  const MergeResult merge = MergeWithPath(context, route);

  std::vector<Point2d> fitted;
  FitCurve(merge.points, fitted, context.singlePiece, context.fitTolerance, context.cornerScale);
  // No fitted segment (corner detection with a window below 1): nothing new
  // to deliver, and the assembly would read points that do not exist.
  if (fitted.size() < 4) return kMorvendFailure;

  std::vector<Point2d> assembled;
  AssemblePath(context, fitted, merge, assembled);
  if (!WriteOutput(context, assembled, merge, produced)) return kMorvendFailure;
  // Only a stroke that reached the path is remembered: the next call walks
  // back along what this one delivered.
  RememberDeliveredStroke(context);
  return kMorvendOk;
}

}  // namespace morvend
