// One fitted span as chained cubic Bezier points.
#ifndef MORVEND_FITTING_SPAN_EMIT_H
#define MORVEND_FITTING_SPAN_EMIT_H

#include <vector>

#include "fitting/span_spline.h"

namespace morvend {

// Empties `points` and fills it with three points per segment (control,
// control, end); the span's start is not written, the output already ends
// there. Call right after FitSpan for the same span.
void EmitSpan(const SpanSpline& spline, std::vector<Point2d>& points);

}  // namespace morvend

#endif
