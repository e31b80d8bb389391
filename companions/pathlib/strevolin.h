// Strevolin.dll: the path library that Morvend.dll loads from its own folder.
// Every operation returns its vector through the ResultHolder protocol of
// morvend.h (the caller passes its own commit function; the library creates
// `produced` in its heap and calls `commit` before it returns success) and
// never throws across the boundary.
#ifndef STREVOLIN_H
#define STREVOLIN_H

#include <cstdint>
#include <vector>

#include "morvend.h"

extern "C" {
// The pixels along the cubic Bezier path of `nodes` (image pixels), from the
// first anchor to the last, as a 4-connected chain. Returns 0 on success.
MORVEND_EXPORT int32_t Strevolin(std::vector<PathNode>* nodes, ResultHolder<IntPoint> result);

// Cuts one cubic segment (four points) in two. Returns 1 on success with seven
// points: P0, two handles, the cut anchor, two handles, P3.
MORVEND_EXPORT int32_t SplitBezier(std::vector<Point2d>* segment, double length, int32_t mode,
                                   ResultHolder<Point2d> result);

// The segment re-made to start exactly at `anchor`, its end unchanged; with
// `smooth` = 1 its first handle lies along `handle`. Returns 1 on success.
MORVEND_EXPORT int32_t BezierFixed(std::vector<Point2d>* segment, Point2d anchor, Point2d handle,
                                   int32_t smooth, double number, ResultHolder<Point2d> result);

// Replaces a closed path's first and last segments (each given last point
// first) by a two-segment smooth link; seven points out. Returns 1 on success.
MORVEND_EXPORT int32_t BezierSmoothLink2(std::vector<Point2d>* first, std::vector<Point2d>* last,
                                         double tension, ResultHolder<Point2d> result);
}

using StrevolinFn = decltype(&Strevolin);
using SplitBezierFn = decltype(&SplitBezier);
using BezierFixedFn = decltype(&BezierFixed);
using BezierSmoothLink2Fn = decltype(&BezierSmoothLink2);

#endif
