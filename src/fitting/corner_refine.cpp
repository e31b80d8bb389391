/*
 * Fits a straight line to each arm of a detected corner by total least squares, crosses the two
 * lines and decides how far the corner may move. RefineCorner drives this: FitArmLine for both
 * sides, then SpikeRule, which may replace the crossing, then the distance limit. The detector
 * must still hold the turn records and directions of the same chain, since they set how many
 * samples are fitted and supply the fallback direction.
 */
#include "fitting/corner_refine.h"

#include <algorithm>
#include <cmath>

#include "fitting/fit_process_state.h"

namespace morvend {
namespace {

constexpr double kParallelDet = 1e-5;
constexpr double kMaxMove = 0.7;  // pixels, unless the spike rule decides
constexpr double kSpikeTip = 0.2;  // pixels past the sample
constexpr double kMinSpread = 1e-8;

Point2d ArmDirection(const ArmDirections& d, int32_t side) {
  return side < 0 ? Point2d{d.leftX, d.leftY} : Point2d{d.rightX, d.rightY};
}

// Divides by the squared length of the normal because a fallback line of a one-point arm takes its
// normal from a raw offset, which need not have unit length.
Point2d ProjectOnto(const ArmLine& line, Point2d p) {
  const double distance = (line.a * p.x + line.b * p.y + line.c) / (line.a * line.a + line.b * line.b);
  return {p.x - distance * line.a, p.y - distance * line.b};
}

}  // namespace

ArmLine FitArmLine(const CornerDetector& detector, const std::vector<Point2d>& chain, int32_t k,
                   int32_t side) {
  const TurnRecord& record = detector.turns[size_t(k)];
  // The corner sample itself is fitted too, as p = 0, so a one-point arm still gives two samples.
  const int32_t points = (side < 0 ? record.leftArm : record.rightArm) + 1;
  const double kd = double(points);
  double sx = 0.0, sy = 0.0, sxy = 0.0, sd = 0.0;
  for (int32_t p = 0; p < points; ++p) {
    const Point2d& q = chain[size_t(k + side * p)];
    sx += q.x;
    sy += q.y;
    sxy += q.x * q.y;
    sd += q.x * q.x - q.y * q.y;
  }
  // The count squared times the variance of x minus that of y; b is minus twice the covariance on
  // the same scale. Samples (0,0), (1,1), (2,2) give a = 0 and b = 2 * (9 - 15) = -12.
  const double a = kd * sd - (sx * sx - sy * sy);
  const double b = 2.0 * (sx * sy - kd * sxy);
  const Point2d corner = chain[size_t(k)];
  const double dx = sx / kd - corner.x;
  const double dy = sy / kd - corner.y;
  const double eps = FitEpsilon;

  ArmLine line;
  bool fitted = !((std::fabs(a) < eps && std::fabs(b) < eps) ||
                  std::fabs((dx * dx - dy * dy) * a + 2.0 * dx * dy * b) < eps);
  if (fitted) {
    if (std::fabs(b) < eps) {
      line.a = 0.0;
      line.b = 1.0;
    } else {
      // f is the positive root of f*f + q*f - 1 = 0, so this normal may belong to the
      // perpendicular axis. In the example q = 0 and f = 1 give (1,1)/sqrt(2), which the centroid
      // test turns into (1,-1)/sqrt(2), the line x = y.
      const double q = 2.0 * a / b;
      const double f = (std::sqrt(q * q + 4.0) - q) / 2.0;
      const double g = std::sqrt(f * f + 1.0);
      line.a = f / g;
      line.b = 1.0 / g;
    }
    // The centroid lies along the line from the corner, not across it.
    if (std::fabs(line.a * dx + line.b * dy) > std::fabs(line.a * dy - line.b * dx))
      line = {line.b, -line.a, 0.0};
    line.c = -(line.a * sx + line.b * sy) / kd;
    // The count squared times the variance along the line minus that across it, 12 in the example.
    // Near zero, the samples favour no direction.
    const double spread = kd * ((line.b * line.b - line.a * line.a) * sd - 4.0 * sxy * line.a * line.b -
                                line.c * (line.a * sx + line.b * sy)) -
                          (line.b * sx - line.a * sy) * (line.b * sx - line.a * sy);
    fitted = spread >= kMinSpread;
  }
  if (!fitted) {
    // Through the centroid along the arm direction found by detection.
    const Point2d direction = ArmDirection(detector.directions[size_t(k)], side);
    line.a = -direction.y;
    line.b = direction.x;
    line.c = -(line.a * sx + line.b * sy) / kd;
  }
  return line;
}

bool SpikeRule(const CornerDetector& detector, const std::vector<Point2d>& chain, int32_t k,
               Point2d& candidate) {
  const Point2d& before = chain[size_t(k - 1)];
  const Point2d& sample = chain[size_t(k)];
  const Point2d& after = chain[size_t(k + 1)];
  const ArmDirections& d = detector.directions[size_t(k)];
  // Both arms leading to larger values across the run make a tip that
  // points to smaller ones, and the reverse. Exact comparisons throughout.
  if (before.x == sample.x && sample.x == after.x) {
    // True with the candidate untouched: the caller keeps its own crossing, without the distance
    // limit.
    if (d.leftX == 0.0) return true;
    // With sample.x = 10 and both arms leading to larger x, the tip goes to 9.8.
    if (d.leftX > 0.0 && d.rightX > 0.0) candidate = {sample.x - kSpikeTip, sample.y};
    else if (d.leftX < 0.0 && d.rightX < 0.0) candidate = {sample.x + kSpikeTip, sample.y};
    else return false;
    return true;
  }
  if (before.y == sample.y && sample.y == after.y) {
    if (d.leftY == 0.0) return true;
    if (d.leftY > 0.0 && d.rightY > 0.0) candidate = {sample.x, sample.y - kSpikeTip};
    else if (d.leftY < 0.0 && d.rightY < 0.0) candidate = {sample.x, sample.y + kSpikeTip};
    else return false;
    return true;
  }
  return false;
}

void RefineCorner(const CornerDetector& detector, const std::vector<Point2d>& chain, Corner& corner) {
  const int32_t k = corner.index;
  const Point2d p = chain[size_t(k)];
  const ArmLine left = FitArmLine(detector, chain, k, -1);
  const ArmLine right = FitArmLine(detector, chain, k, +1);
  const double det = left.a * right.b - right.a * left.b;
  Point2d x;
  if (std::fabs(det) > kParallelDet) {
    x = {(left.b * right.c - left.c * right.b) / det, (right.a * left.c - left.a * right.c) / det};
  } else {
    // Nearly parallel arms (a hairpin): halfway between the sample's feet on
    // the two lines, which stays near the sample.
    const Point2d onLeft = ProjectOnto(left, p);
    const Point2d onRight = ProjectOnto(right, p);
    x = {(onLeft.x + onRight.x) / 2.0, (onLeft.y + onRight.y) / 2.0};
  }
  if (SpikeRule(detector, chain, k, x)) {
    corner.position = x;
    return;
  }
  // A window of 3 allows 0.5 pixels, a window of 10 the full 0.7. A longer move keeps its
  // direction and is cut to r.
  const double r = std::min(detector.armTolerance, kMaxMove);
  const double distance = std::hypot(x.x - p.x, x.y - p.y);
  if (distance > r) x = {p.x + (x.x - p.x) * r / distance, p.y + (x.y - p.y) * r / distance};
  corner.position = x;
}

}  // namespace morvend
