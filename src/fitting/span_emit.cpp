#include "fitting/span_emit.h"

namespace morvend {
namespace {

// base + (to - base) * num / den, product before quotient, base added last.
Point2d Toward(Point2d base, Point2d to, double num, double den) {
  return {base.x + (to.x - base.x) * num / den, base.y + (to.y - base.y) * num / den};
}

Point2d Control(const SpanSpline& spline, int32_t i) {
  return {spline.controlX[size_t(i)], spline.controlY[size_t(i)]};
}

}  // namespace

void EmitSpan(const SpanSpline& spline, std::vector<Point2d>& points) {
  points.clear();
  const Point2d s = spline.start;
  const Point2d e = spline.end;
  if (spline.interiorCount == 0) {
    points.push_back(Toward(s, e, 1.0, 3.0));
    points.push_back(Toward(s, e, 2.0, 3.0));
    points.push_back(e);
    return;
  }
  if (spline.interiorCount == 1) {
    // The quadratic through control point Q, raised to cubic degree.
    const Point2d q{spline.interiorX[0], spline.interiorY[0]};
    points.push_back(Toward(s, q, 2.0, 3.0));
    points.push_back(Toward(e, q, 2.0, 3.0));
    points.push_back(e);
    return;
  }
  // Bezier decomposition of the clamped B-spline, one knot insertion per
  // interior knot u_i+2.
  const int32_t n = spline.controlCount;
  const double* u = spline.knots.data();
  points.push_back(Control(spline, 1));
  for (int32_t i = 2; i <= n - 3; ++i) {
    const Point2d before = Toward(Control(spline, i - 1), Control(spline, i), u[i + 2] - u[i], u[i + 3] - u[i]);
    const Point2d after =
        Toward(Control(spline, i), Control(spline, i + 1), u[i + 2] - u[i + 1], u[i + 4] - u[i + 1]);
    const Point2d join = Toward(before, after, u[i + 2] - u[i + 1], u[i + 3] - u[i + 1]);
    points.push_back(before);
    points.push_back(join);
    points.push_back(after);
  }
  points.push_back(Control(spline, n - 2));
  points.push_back(Control(spline, n - 1));
}

}  // namespace morvend
