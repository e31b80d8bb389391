// The path library's Bezier-segment operations: cutting a segment, re-making
// a chain's first segment at a join node, and the smooth link that closes a
// path. All work on the first four points of the segments they are given.
#include <algorithm>
#include <array>
#include <cmath>

#include "join_handle.h"
#include "strevolin.h"

namespace {

using Segment = std::array<Point2d, 4>;

constexpr int32_t kDone = 1;
constexpr int32_t kFailed = 0;

Point2d Add(Point2d a, Point2d b) { return {a.x + b.x, a.y + b.y}; }
Point2d Sub(Point2d a, Point2d b) { return {a.x - b.x, a.y - b.y}; }
Point2d Scale(Point2d a, double s) { return {a.x * s, a.y * s}; }
Point2d Lerp(Point2d a, Point2d b, double t) { return Add(a, Scale(Sub(b, a), t)); }
double Dot(Point2d a, Point2d b) { return a.x * b.x + a.y * b.y; }
double Length(Point2d a) { return std::hypot(a.x, a.y); }
double Distance(Point2d a, Point2d b) { return Length(Sub(b, a)); }
bool IsFinite(Point2d p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Unit vector along `v`, or false when `v` has no usable length.
bool Direction(Point2d v, Point2d& unit) {
  const double length = Length(v);
  if (!(length > 1e-12) || !std::isfinite(length)) return false;
  unit = Scale(v, 1.0 / length);
  return true;
}

// The first four points of `points`, when there are four and all are finite.
bool ReadSegment(const std::vector<Point2d>* points, Segment& segment) {
  if (points == nullptr || points->size() < 4) return false;
  for (int i = 0; i < 4; ++i) {
    if (!IsFinite((*points)[i])) return false;
    segment[i] = (*points)[i];
  }
  return true;
}

bool CanDeliver(const ResultHolder<Point2d>& result) {
  return result.target != nullptr && result.commit != nullptr;
}

// Hands `points` to the caller through its holder: written into `produced`
// (made in this module's heap), then committed into the caller's target.
template <size_t N>
int32_t Deliver(ResultHolder<Point2d>& result, const std::array<Point2d, N>& points) {
  std::vector<Point2d>& out = MorvendProducedVector(&result);
  out.assign(points.begin(), points.end());
  result.commit(&result);
  return kDone;
}

// A failure after `produced` was made must not leak it.
int32_t Abandon(ResultHolder<Point2d>& result) {
  if (result.produced != nullptr && result.release != nullptr) result.release(&result);
  return kFailed;
}

// ---- arc length ----------------------------------------------------------

// Speed |B'(t)| of the cubic.
double Speed(const Segment& s, double t) {
  const double u = 1.0 - t;
  const Point2d d = Add(Add(Scale(Sub(s[1], s[0]), 3 * u * u), Scale(Sub(s[2], s[1]), 6 * u * t)),
                        Scale(Sub(s[3], s[2]), 3 * t * t));
  return Length(d);
}

// Five-point Gauss-Legendre rule over [a, b]: exact for the polynomial part of
// the speed up to degree nine, so short pieces need no further refinement.
double PieceLength(const Segment& s, double a, double b) {
  static constexpr double kNodes[5] = {0.0, 0.5384693101056831, -0.5384693101056831,
                                       0.9061798459386640, -0.9061798459386640};
  static constexpr double kWeights[5] = {0.5688888888888889, 0.4786286704993665,
                                         0.4786286704993665, 0.2369268850561891,
                                         0.2369268850561891};
  const double half = 0.5 * (b - a), centre = 0.5 * (a + b);
  double sum = 0;
  for (int i = 0; i < 5; ++i) sum += kWeights[i] * Speed(s, centre + half * kNodes[i]);
  return sum * half;
}

constexpr int kPieces = 64;  // arc-length table resolution in t

// Parameter at which the arc length from P0 reaches `target`: the table's
// piece, then Newton steps kept inside that piece by bisection.
double ParameterAtLength(const Segment& s, const std::array<double, kPieces + 1>& table,
                         double target) {
  int k = 0;
  while (k + 1 < kPieces && table[k + 1] < target) ++k;
  double lo = static_cast<double>(k) / kPieces, hi = static_cast<double>(k + 1) / kPieces;
  const double start = lo, base = table[k];
  double t = 0.5 * (lo + hi);
  for (int iteration = 0; iteration < 40; ++iteration) {
    const double error = base + PieceLength(s, start, t) - target;
    if (std::abs(error) < 1e-10) break;
    if (error > 0) hi = t; else lo = t;
    const double speed = Speed(s, t);
    const double step = speed > 0 ? t - error / speed : 0.5 * (lo + hi);
    t = (step > lo && step < hi) ? step : 0.5 * (lo + hi);
  }
  return t;
}

// de Casteljau at t: P0, two handles, the cut anchor, two handles, P3.
std::array<Point2d, 7> Cut(const Segment& s, double t) {
  const Point2d a = Lerp(s[0], s[1], t), b = Lerp(s[1], s[2], t), c = Lerp(s[2], s[3], t);
  const Point2d ab = Lerp(a, b, t), bc = Lerp(b, c, t);
  return {s[0], a, ab, Lerp(ab, bc, t), bc, c, s[3]};
}

std::array<Point2d, 7> SplitSegment(const Segment& s, double length) {
  std::array<double, kPieces + 1> table{};
  for (int k = 0; k < kPieces; ++k)
    table[k + 1] = table[k] + PieceLength(s, static_cast<double>(k) / kPieces,
                                          static_cast<double>(k + 1) / kPieces);
  const double total = table[kPieces];
  if (!(total > 0)) return Cut(s, 0.5);  // a segment that is one point
  const double target = total < 2 * length ? 0.5 * total : total - length;
  return Cut(s, ParameterAtLength(s, table, target));
}

// ---- first segment at a join node ----------------------------------------

std::array<Point2d, 4> FixSegment(const Segment& s, Point2d anchor, Point2d handle, bool smooth,
                                  double minimumHandle) {
  // A corner join, or a join node without an outgoing handle: the fitted
  // start tangent moves with the start.
  Point2d first = Add(anchor, Sub(s[1], s[0]));
  Point2d along{0, 0};
  if (smooth && Direction(handle, along)) {
    // The handle reaches as far as the fitted handle points the node's way,
    // or `minimumHandle` (at most a third of the chord) when that is longer;
    // within that reach it takes the length that keeps the segment on the
    // fitted one. Where the node's tangent is not the fitted start tangent,
    // as after a rounded corner, the full reach would bow a long straight
    // segment pixels away from the outline.
    const double chordThird = Distance(anchor, s[3]) / 3.0;
    const double fitted = Dot(Sub(s[1], s[0]), along);
    // A fitted start or end that lies back against the node is a hairpin no
    // handle along the node can follow; the full reach keeps the node from
    // folding into a cusp there.
    const double reach = std::max(fitted, std::min(minimumHandle, chordThird));
    const bool hairpin = !(fitted > 0) || !(Dot(Sub(s[3], anchor), along) > 0);
    const double length = hairpin ? reach : SmoothJoinHandleLength(s, anchor, along, reach);
    first = Add(anchor, Scale(along, length));
  }
  return {anchor, first, s[2], s[3]};
}

// ---- closing link --------------------------------------------------------

// Travel direction where a segment (given last point first) ends: from the
// nearest distinct control point towards the end.
bool EndDirection(const Segment& backwards, Point2d& unit) {
  for (int i = 1; i < 4; ++i)
    if (Direction(Sub(backwards[0], backwards[i]), unit)) return true;
  return false;
}

// Travel direction where a segment (given last point first) starts.
bool StartDirection(const Segment& backwards, Point2d& unit) {
  for (int i = 2; i >= 0; --i)
    if (Direction(Sub(backwards[i], backwards[3]), unit)) return true;
  return false;
}

bool LinkSegments(const Segment& first, const Segment& last, double tension,
                  std::array<Point2d, 7>& link) {
  const Point2d start = first[3], end = last[0];  // the path's two ends
  const Point2d middle = Lerp(start, end, 0.5);
  // The link runs backwards from the first segment's far anchor through the
  // middle to the last segment's far anchor.
  const Point2d firstFar = first[0], lastFar = last[3];
  // The link's tangent at the middle: that of the circle through the two far
  // anchors and the middle (a straight line when they are in line). Inverted
  // about the middle, that circle becomes a line through the inverted far
  // anchors, parallel to the tangent. The handles right at the path's ends
  // are a poor guide: a traced route often ends in a one-pixel hook, which
  // tilts them by tens of degrees and makes the link bulge. When the circle
  // is undefined, the far anchors' chord, then the mean of the travel
  // directions at the two ends.
  Point2d arriving{0, 0}, leaving{0, 0}, tangent{0, 0};
  const Point2d before = Sub(lastFar, middle), after = Sub(firstFar, middle);
  const double beforeSquared = Dot(before, before), afterSquared = Dot(after, after);
  const bool onCircle = beforeSquared > 0 && afterSquared > 0 &&
                        Direction(Sub(Scale(after, 1 / afterSquared), Scale(before, 1 / beforeSquared)), tangent);
  if (!onCircle && !Direction(Sub(firstFar, lastFar), tangent)) {
    const bool haveEnds = EndDirection(last, arriving) && StartDirection(first, leaving);
    if (!(haveEnds && Direction(Add(arriving, leaving), tangent))) return false;
  }
  const double share = 1.0 / (1.0 + tension);
  // Read backwards like the inputs: first segment end, its far handle kept,
  // the middle with its two handles on one line, the last segment's far
  // handle kept, its start.
  link = {firstFar,
          first[1],
          Add(middle, Scale(tangent, share * Distance(middle, firstFar))),
          middle,
          Sub(middle, Scale(tangent, share * Distance(middle, lastFar))),
          last[2],
          lastFar};
  return true;
}

}  // namespace

extern "C" MORVEND_EXPORT int32_t SplitBezier(std::vector<Point2d>* segment, double length,
                                              int32_t mode, ResultHolder<Point2d> result) {
  try {
    Segment s;
    if (!CanDeliver(result) || !ReadSegment(segment, s) || mode != 0 || !std::isfinite(length) ||
        !(length > 0))
      return kFailed;
    return Deliver(result, SplitSegment(s, length));
  } catch (...) {
    return Abandon(result);
  }
}

extern "C" MORVEND_EXPORT int32_t BezierFixed(std::vector<Point2d>* segment, Point2d anchor,
                                              Point2d handle, int32_t smooth, double number,
                                              ResultHolder<Point2d> result) {
  try {
    Segment s;
    if (!CanDeliver(result) || !ReadSegment(segment, s) || !IsFinite(anchor) ||
        !IsFinite(handle) || (smooth != 0 && smooth != 1) || !std::isfinite(number) ||
        number < 0)
      return kFailed;
    return Deliver(result, FixSegment(s, anchor, handle, smooth == 1, number));
  } catch (...) {
    return Abandon(result);
  }
}

extern "C" MORVEND_EXPORT int32_t BezierSmoothLink2(std::vector<Point2d>* first,
                                                    std::vector<Point2d>* last, double tension,
                                                    ResultHolder<Point2d> result) {
  try {
    Segment head, tail;
    std::array<Point2d, 7> link;
    if (!CanDeliver(result) || !ReadSegment(first, head) || !ReadSegment(last, tail) ||
        !std::isfinite(tension) || tension < 0 || !LinkSegments(head, tail, tension, link))
      return kFailed;
    return Deliver(result, link);
  } catch (...) {
    return Abandon(result);
  }
}
