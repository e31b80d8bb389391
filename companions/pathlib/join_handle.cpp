#include "join_handle.h"

#include <algorithm>
#include <cmath>

namespace {

using Segment = std::array<Point2d, 4>;

constexpr int kSamples = 32;  // points per curve, and chords of the polyline they span
// Root mean square distance, pixels, by which a longer handle may fall short
// of the closest fit.
constexpr double kSlack = 0.05;

Point2d At(const Segment& s, double t) {
  const double u = 1 - t;
  const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * s[0].x + b * s[1].x + c * s[2].x + d * s[3].x,
          a * s[0].y + b * s[1].y + c * s[2].y + d * s[3].y};
}

using Polyline = std::array<Point2d, kSamples + 1>;

Polyline Sample(const Segment& s) {
  Polyline points;
  for (int i = 0; i <= kSamples; ++i) points[i] = At(s, static_cast<double>(i) / kSamples);
  return points;
}

double SquaredDistanceToChord(Point2d p, Point2d a, Point2d b) {
  const double vx = b.x - a.x, vy = b.y - a.y, wx = p.x - a.x, wy = p.y - a.y;
  const double span = vx * vx + vy * vy;
  const double t = span > 0 ? std::clamp((wx * vx + wy * vy) / span, 0.0, 1.0) : 0.0;
  const double dx = wx - t * vx, dy = wy - t * vy;
  return dx * dx + dy * dy;
}

// Both curves run from near the same start to the same end, so the chord
// nearest to each point of one lies close beyond the chord nearest to the
// point before it: only a few chords around that one are tried.
double MeanSquaredDistanceOneWay(const Polyline& from, const Polyline& to) {
  constexpr int kBehind = 2, kAhead = 6;
  double sum = 0;
  int nearest = 0;
  for (const Point2d& p : from) {
    double best = SquaredDistanceToChord(p, to[nearest], to[nearest + 1]);
    const int first = std::max(0, nearest - kBehind), last = std::min(kSamples - 1, nearest + kAhead);
    for (int i = first; i <= last; ++i) {
      const double d = SquaredDistanceToChord(p, to[i], to[i + 1]);
      if (d < best) best = d, nearest = i;
    }
    sum += best;
  }
  return sum / (kSamples + 1);
}

// Measured both ways, so that neither a bow of one curve nor a stretch of
// the other that it skips goes unseen; by shape, not by parameter, since the
// two curves need not run at the same speed.
double MeanSquaredDistance(const Polyline& a, const Polyline& b) {
  return 0.5 * (MeanSquaredDistanceOneWay(a, b) + MeanSquaredDistanceOneWay(b, a));
}

// The cost of a handle length: how far the re-made segment lies from the
// fitted one.
struct JoinCost {
  const Segment& fitted;
  Point2d anchor, along;
  Polyline target;

  double operator()(double length) const {
    const Segment remade{anchor, Point2d{anchor.x + along.x * length, anchor.y + along.y * length},
                         fitted[2], fitted[3]};
    return MeanSquaredDistance(Sample(remade), target);
  }
};

// The length in (0, longest] of least cost: a coarse scan finds the valley
// (there may be more than one), golden section narrows it down. The floor
// keeps the handle from vanishing, which would let the second handle set the
// start tangent.
double ClosestLength(const JoinCost& cost, double longest, double atLongest, double& leastCost) {
  constexpr int kSteps = 16;
  int bestStep = kSteps;
  leastCost = atLongest;
  for (int k = kSteps - 1; k >= 1; --k) {
    const double c = cost(longest * k / kSteps);
    if (c < leastCost) leastCost = c, bestStep = k;
  }
  double lo = std::max(longest / 64, longest * (bestStep - 1) / kSteps);
  double hi = std::min(longest, longest * (bestStep + 1) / kSteps);
  const double ratio = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - ratio * (hi - lo), x2 = lo + ratio * (hi - lo);
  double c1 = cost(x1), c2 = cost(x2);
  for (int iteration = 0; iteration < 24; ++iteration) {
    if (c1 <= c2) {
      hi = x2, x2 = x1, c2 = c1;
      x1 = hi - ratio * (hi - lo), c1 = cost(x1);
    } else {
      lo = x1, x1 = x2, c1 = c2;
      x2 = lo + ratio * (hi - lo), c2 = cost(x2);
    }
  }
  if (std::min(c1, c2) >= leastCost) return longest * bestStep / kSteps;
  leastCost = std::min(c1, c2);
  return c1 <= c2 ? x1 : x2;
}

}  // namespace

double SmoothJoinHandleLength(const Segment& fitted, Point2d anchor, Point2d along, double longest) {
  const JoinCost cost{fitted, anchor, along, Sample(fitted)};
  // No length can beat the full reach by more than the slack: the usual
  // join, along the fitted tangent, needs no search.
  const double atLongest = cost(longest);
  if (atLongest <= kSlack * kSlack) return longest;
  double leastCost = 0;
  const double closest = ClosestLength(cost, longest, atLongest, leastCost);
  // Of the lengths that do about as well, the longest: a join that needs no
  // shorter handle keeps the one it reaches, and a handle stays easy to grab.
  const double bound = std::pow(std::sqrt(leastCost) + kSlack, 2);
  if (atLongest <= bound) return longest;
  double near = closest, far = longest;
  for (int iteration = 0; iteration < 24; ++iteration) {
    const double middle = 0.5 * (near + far);
    if (cost(middle) <= bound) near = middle; else far = middle;
  }
  return near;
}
