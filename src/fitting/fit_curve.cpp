/*
 * Cuts a point chain at its corners and turns each stretch into cubic Bezier points in one output
 * list. FitCurve resets the shared epsilon first, then AppendFit gets the corner list and fits and
 * emits the spans in order through one reused workspace. Neighbouring spans use the same corner
 * position, so their segments meet.
 */
#include "fitting/fit_curve.h"

#include "entry/bezier_chain.h"
#include "fitting/corner.h"
#include "fitting/corner_detector.h"
#include "fitting/corner_refine.h"
#include "fitting/fit_process_state.h"
#include "fitting/span_emit.h"
#include "fitting/span_spline.h"

namespace morvend {

int32_t SpanCapacity = kFirstSpanCapacity;
double FitEpsilon = kFitEpsilon;

namespace {

// The per-call fitter: the span workspace, sized for SpanCapacity.
struct CurveFitter {
  SpanSpline spline;
};

std::vector<Corner> BuildCorners(const std::vector<Point2d>& points, uint8_t singlePiece, int32_t window) {
  const int32_t count = int32_t(points.size());
  if (singlePiece) return {{0, points.front()}, {count - 1, points.back()}};
  CornerDetector detector;
  std::vector<Corner> corners = DetectCorners(detector, points, window);
  // The first and last corners keep their chain positions. RefineCorner reads the turn records
  // that DetectCorners left in this same detector.
  for (size_t c = 1; c + 1 < corners.size(); ++c) RefineCorner(detector, points, corners[c]);
  return corners;
}

// Appends the chain's segments to `output`; nothing for an empty chain or,
// with corner detection, a window below 1 (no corner list).
void AppendFit(const std::vector<Point2d>& points, std::vector<Point2d>& output,
               uint8_t singlePiece, double tolerance, int32_t window) {
  if (points.empty()) return;
  if (!singlePiece && window < 1) return;
  const int32_t count = int32_t(points.size());
  const std::vector<Corner> corners = BuildCorners(points, singlePiece, window);

  CurveFitter fitter;
  AllocateSpanSpline(fitter.spline, SpanCapacity);
  fitter.spline.tolerance = tolerance;

  // Written once, since EmitSpan leaves out a span's start: one segment gives 1 + 3 = 4 points.
  output.push_back(corners.front().position);
  std::vector<Point2d> spanPoints;
  for (size_t c = 0; c + 1 < corners.size(); ++c) {
    const int32_t a = corners[c].index;
    int32_t b = corners[c + 1].index;
    if (b <= a) b += count;  // only a one-point chain: a span from the point to itself
    // Corners at 0 and 9 leave 8 interior points, chain indices 1 to 8.
    const int32_t interior = b - a - 1;
    if (interior > SpanCapacity) {
      SpanCapacity = interior;
      // Carries the tolerance over but drops fitted data, so it must come before FitSpan.
      AllocateSpanSpline(fitter.spline, SpanCapacity);
    }
    FitSpan(fitter.spline, corners[c].position, corners[c + 1].position, points, a + 1, interior);
    EmitSpan(fitter.spline, spanPoints);
    output.insert(output.end(), spanPoints.begin(), spanPoints.end());
  }
}

}  // namespace

StageResult<std::vector<Point2d>> FitCurve(const std::vector<Point2d>& points,
                                           uint8_t singlePiece, double tolerance,
                                           int32_t window) {
  FitEpsilon = kFitEpsilon;
  std::vector<Point2d> output;
  AppendFit(points, output, singlePiece, tolerance, window);
  // The early returns in AppendFit leave output empty, which becomes the failure here.
  if (!HasWholeSegment(output)) return StageFailure{kMorvendFailure};
  return output;
}

}  // namespace morvend
