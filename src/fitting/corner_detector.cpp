#include "fitting/corner_detector.h"

#include <algorithm>
#include <cmath>

#include "fitting/fit_process_state.h"

namespace morvend {
namespace {

constexpr double kCornerTurn = 0.75;  // radians; exactly 0.75 is a corner
constexpr int32_t kOffsetRoom = 10;
// An arm may stray window / 6 pixels from its line; corners closer than the
// suppression radius, 4 up to a window of 10 and 3/10 of it above, compete.
constexpr double kWindowPerArmTolerance = 6.0;
constexpr int32_t kSmallWindow = 10;
constexpr int32_t kSmallWindowSuppression = 4;
constexpr int64_t kSuppressionTenths = 3;

bool IsZero(Point2d v) { return v.x == 0.0 && v.y == 0.0; }

// A zero direction (a coincident neighbour and an arm of one point) has no
// angle; the turn would only reflect the signs of zeros, so it is 0.
double Turn(Point2d left, Point2d right) {
  if (IsZero(left) || IsZero(right)) return 0.0;
  return std::atan2(left.x * right.y - left.y * right.x, -(left.x * right.x + left.y * right.y));
}

}  // namespace

void ConfigureCornerDetector(CornerDetector& detector, int32_t window, size_t pointCount) {
  detector.armLimit = window;
  // An arm never holds more offsets than the chain has points, so a huge
  // window from the host does not become a huge allocation.
  const size_t room = std::max(size_t(kOffsetRoom), std::min(size_t(window), pointCount));
  if (detector.offsetX.size() < room) {
    detector.offsetX.resize(room);
    detector.offsetY.resize(room);
  }
  detector.armTolerance = double(window) / kWindowPerArmTolerance;
  // floor(0.3 n) in double precision is floor(3n / 10); the integer form keeps
  // x87 extended precision (20 * 0.3 just below 6) from changing it.
  detector.suppressionRadius = window <= kSmallWindow
                                   ? kSmallWindowSuppression
                                   : int32_t(int64_t(window) * kSuppressionTenths / 10);
}

namespace {

// The first two tests of PrincipalDirection: whether the sums single out a
// line at all.
bool HasPrincipalDirection(double s1, double s2, double sx, double sy) {
  const double eps = FitEpsilon;
  if (std::fabs(s1) < eps && std::fabs(s2) < eps) return false;
  return !(std::fabs((sx * sx - sy * sy) * s1 + 2.0 * sx * sy * s2) < eps);
}

// Relative slack of the bounds below: far more than the rounding of the
// few operations they stand for, far less than any tolerance that matters.
constexpr double kBoundSlack = 1e-9;

// The arm's straightness test without revisiting every offset at every
// step. An offset d lies within |d| of any line through the centre, so
// offsets shorter than the tolerance can never fail (kept out of `far`).
// The others were last tested exactly against the direction `reference`,
// none farther than `referenceDistance` from its line; against a direction
// u they lie at most referenceDistance + reach * |u - reference| from u's
// line (reach: the longest offset). Only when that bound reaches the
// tolerance are they all tested again, exactly as one by one, so the arm
// stops at the same point as with a full test at every step.
struct StraightnessTest {
  double tolerance;
  std::vector<int32_t>& far;  // indices of offsets that may fail
  const double* ox;
  const double* oy;
  double reach = 0.0;
  Point2d reference{};
  double referenceDistance = 0.0;
  bool tested = false;  // whether `reference` holds a direction yet

  // Records offset j; false when it alone proves nothing about the arm.
  void Add(int32_t j) {
    const double length = std::sqrt(ox[j] * ox[j] + oy[j] * oy[j]);
    if (length * (1.0 + kBoundSlack) < tolerance) return;  // also false for NaN
    far.push_back(j);
    reach = std::max(reach, length);
    if (!(length == length)) reach = length;  // NaN: no bound holds
    if (tested) referenceDistance = std::max(referenceDistance, Distance(j, reference));
  }
  double Distance(int32_t k, Point2d u) const { return std::fabs(ox[k] * u.y - oy[k] * u.x); }
  bool AllNear() const { return far.empty(); }

  // Whether every offset lies within the tolerance of the line along u.
  bool Holds(Point2d u) {
    if (far.empty()) return true;
    if (tested) {
      const double turn = std::fabs(u.x - reference.x) + std::fabs(u.y - reference.y);
      const double bound = referenceDistance + reach * (turn + kBoundSlack);
      if (bound * (1.0 + kBoundSlack) < tolerance) return true;  // false for NaN
    }
    double farthest = 0.0;
    for (const int32_t k : far) {
      const double distance = Distance(k, u);
      if (distance > tolerance) return false;
      // A NaN distance passes the test but leaves nothing to bound by.
      farthest = distance == distance ? std::max(farthest, distance) : tolerance;
    }
    reference = u;
    referenceDistance = farthest;
    tested = true;
    return true;
  }
};

}  // namespace

bool PrincipalDirection(double s1, double s2, double sx, double sy, Point2d& direction) {
  if (!HasPrincipalDirection(s1, s2, sx, sy)) return false;
  const double eps = FitEpsilon;
  Point2d u{1.0, 0.0};
  if (!(std::fabs(s2) < eps)) {
    const double q = 2.0 * s1 / s2;
    const double f = (std::sqrt(q * q + 4.0) - q) / 2.0;
    const double g = std::sqrt(f * f + 1.0);
    u = {1.0 / g, f / g};
  }
  // The fit leaves the line's sense and even its quarter open; the sum of the
  // offsets decides.
  const Point2d candidates[4] = {u, {-u.y, u.x}, {-u.x, -u.y}, {u.y, -u.x}};
  direction = candidates[0];
  double best = u.x * sx + u.y * sy;
  for (int32_t c = 1; c < 4; ++c) {
    const double dot = candidates[c].x * sx + candidates[c].y * sy;
    if (dot > best) {
      best = dot;
      direction = candidates[c];
    }
  }
  return true;
}

// Grows the arm one point at a time; each step costs O(1) but for the rare
// exact retests of the straightness test, and while every offset is shorter
// than the tolerance the direction is worked out only for the last step.
Arm MeasureArm(CornerDetector& detector, const std::vector<Point2d>& chain, int32_t i, int32_t side) {
  const int64_t count = int64_t(chain.size());
  const Point2d centre = chain[size_t(i)];
  double* ox = detector.offsetX.data();
  double* oy = detector.offsetY.data();
  const Point2d& neighbour = chain[size_t(i + side)];
  ox[0] = neighbour.x - centre.x;
  oy[0] = neighbour.y - centre.y;
  Arm arm{{ox[0], oy[0]}, 1};
  double s1 = ox[0] * ox[0] - oy[0] * oy[0];
  double s2 = 2.0 * ox[0] * oy[0];
  double sx = ox[0];
  double sy = oy[0];
  if (detector.armLimit <= 1) return arm;
  detector.farOffsets.clear();
  StraightnessTest straight{detector.armTolerance, detector.farOffsets, ox, oy};
  straight.Add(0);
  double accepted[4] = {};  // sums of the last accepted step, direction not yet taken
  bool directionPending = false;
  for (int32_t j = 1;; ++j) {
    const int64_t index = int64_t(i) + int64_t(side) * (j + 1);
    if (j >= count || index < 0 || index >= count) break;  // arms never wrap
    const Point2d& p = chain[size_t(index)];
    ox[j] = p.x - centre.x;
    oy[j] = p.y - centre.y;
    s1 += ox[j] * ox[j] - oy[j] * oy[j];
    s2 += 2.0 * ox[j] * oy[j];
    sx += ox[j];
    sy += oy[j];
    if (!HasPrincipalDirection(s1, s2, sx, sy)) break;
    straight.Add(j);
    if (straight.AllNear()) {
      accepted[0] = s1, accepted[1] = s2, accepted[2] = sx, accepted[3] = sy;
      directionPending = true;
    } else {
      Point2d u;
      PrincipalDirection(s1, s2, sx, sy, u);
      if (!straight.Holds(u)) break;
      arm.direction = u;
      directionPending = false;
    }
    arm.length = j + 1;
    if (arm.length >= detector.armLimit) break;
  }
  if (directionPending) PrincipalDirection(accepted[0], accepted[1], accepted[2], accepted[3], arm.direction);
  return arm;
}

bool IsCorner(const CornerDetector& detector, int32_t k) {
  const std::vector<TurnRecord>& turns = detector.turns;
  const int32_t count = int32_t(turns.size());
  const int32_t radius = detector.suppressionRadius;
  const double a = std::fabs(turns[size_t(k)].turn);
  if (a < kCornerTurn) return false;
  if (radius <= 1) return true;
  for (int32_t j = 1; j < radius; ++j) {
    if (k - j == 0) return false;  // needs R points before it
    const double b = std::fabs(turns[size_t(k - j)].turn);
    if (std::fabs(b - a) < FitEpsilon) return false;  // an equal turn before it wins
    if (b > a) return false;
  }
  for (int32_t j = 1; j < radius; ++j) {
    if (k + j >= count - 1) return false;  // needs R points after it
    const double b = std::fabs(turns[size_t(k + j)].turn);
    if (std::fabs(b - a) < FitEpsilon) continue;
    if (b > a) return false;
  }
  return true;
}

std::vector<Corner> DetectCorners(CornerDetector& detector, const std::vector<Point2d>& chain,
                                  int32_t window) {
  ConfigureCornerDetector(detector, window, chain.size());
  const int32_t count = int32_t(chain.size());
  detector.directions.assign(size_t(count), ArmDirections{});
  detector.turns.assign(size_t(count), TurnRecord{});
  for (int32_t i = 1; i + 1 < count; ++i) {
    const Arm left = MeasureArm(detector, chain, i, -1);
    const Arm right = MeasureArm(detector, chain, i, +1);
    detector.directions[size_t(i)] = {left.direction.x, left.direction.y, right.direction.x,
                                      right.direction.y};
    detector.turns[size_t(i)] = {Turn(left.direction, right.direction), left.length, right.length};
  }

  std::vector<Corner> corners;
  corners.push_back({0, chain.front()});
  for (int32_t k = 1; k + 1 < count; ++k)
    if (IsCorner(detector, k)) corners.push_back({k, chain[size_t(k)]});
  corners.push_back({count - 1, chain.back()});

  // Arms end at the neighbouring corners, so refinement fits one side only.
  for (size_t c = 1; c + 1 < corners.size(); ++c) {
    TurnRecord& record = detector.turns[size_t(corners[c].index)];
    record.leftArm = std::min(record.leftArm, corners[c].index - corners[c - 1].index);
    record.rightArm = std::min(record.rightArm, corners[c + 1].index - corners[c].index);
  }
  return corners;
}

}  // namespace morvend
