/*
 * Threads one call through its stages by handing each stage's value to later ones, keeping every
 * value on the stack until the return, and leaves the host's result and the remembered stroke
 * untouched unless the last stage succeeds.
 */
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
  auto edges = BuildEdgeMap(context, images);
  if (!edges) return edges.code;
  // Must run before FindRoute: contour following may dilate the edge map, and the route search is
  // handed the edge data afterwards.
  const auto contour = FollowContour(context, edges.value.edgeMap);
  if (!contour) return contour.code;
  const auto joinPoints = JoinExistingPath(context);
  if (!joinPoints) return joinPoints.code;
  const auto mask = BuildBlockingMask(context, joinPoints.value, contour.value.snapStart);
  if (!mask) return mask.code;
  // The search only borrows the mask; mask still owns it and keeps it alive until this function
  // returns.
  const auto route = FindRoute(context, edges.value, contour.value, mask.value.get());
  if (!route) return route.code;
  const auto merge = MergeWithPath(context, route.value);
  if (!merge) return merge.code;
  const auto fitted = FitCurve(merge.value.points, context.singlePiece, context.fitTolerance,
                               context.cornerScale);
  if (!fitted) return fitted.code;
  const auto assembled = AssemblePath(context, fitted.value, merge.value);
  if (!assembled) return assembled.code;
  // Not const, because the swap below moves the finished path out of it.
  auto output = WriteOutput(context, assembled.value, merge.value);
  if (!output) return output.code;

  produced.swap(output.value);  // the only write to the host's result
  // Only a stroke that reached the path is remembered: the next call walks
  // back along what this one delivered.
  RememberDeliveredStroke(context);
  return kMorvendOk;
}

}  // namespace morvend
