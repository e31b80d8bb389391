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

// Cuts one cubic segment (the first four points of `segment`: P0, C1, C2, P3)
// in two by de Casteljau. `length` (pixels, > 0): with `mode` 0 the cut lies
// `length` pixels of arc length before P3, or at the arc-length midpoint when
// the segment is shorter than 2 * `length`; other modes are refused. Returns
// 1 on success with seven points: P0, two handles, the cut anchor, two
// handles, P3. Returns 0 for a null or short segment, a non-finite point, a
// bad `length` or `mode`.
MORVEND_EXPORT int32_t SplitBezier(std::vector<Point2d>* segment, double length, int32_t mode,
                                   ResultHolder<Point2d> result);

// The segment (first four points of `segment`) re-made to start exactly at
// `anchor`; its second handle and its end stay unchanged. `handle` is the
// join node's outgoing handle relative to its anchor. With `smooth` = 1 the
// first handle is laid along `handle`'s direction, so the join node stays
// smooth. Its length is at most the part of the fitted handle that points
// that way, or `number` pixels (never more than a third of the chord from
// `anchor` to the end) when that is longer; within that reach it is the
// longest length that keeps the segment about as close to the fitted one as
// any (root mean square distance within 0.05 px of the least), so a join
// whose tangent differs from the fitted start tangent gets a short handle
// instead of a bowed segment. A hairpin, a fitted handle or an end that lies
// back against `handle`, gets the full reach. With `smooth` = 0, or a zero `handle`,
// the fitted first handle moves with the start. Returns 1 on success with four points; 0 for a null
// or short segment, a non-finite input, `smooth` not 0 or 1, or a negative
// `number`.
MORVEND_EXPORT int32_t BezierFixed(std::vector<Point2d>* segment, Point2d anchor, Point2d handle,
                                   int32_t smooth, double number, ResultHolder<Point2d> result);

// Replaces a closed path's first and last segments (each given last point
// first, first four points used) by a two-segment link through the midpoint
// M of the path's two ends (first's last point, last's first point). The
// seven points out run backwards: first's far anchor, its far handle
// unchanged, two handles on one line through M (tangent-continuous there),
// last's far handle unchanged, last's far anchor; read backwards, points 0..3
// are the new first segment and 3..6 the new last. The tangent at M is that
// of the circle through the two far anchors and M (the far anchors' chord,
// or the mean of the travel directions at the two ends, when that circle is
// undefined). `tension` (>= 0) sets the
// handles at M: each is 1 / (1 + tension) of the distance from M to its far
// anchor, so 2.0 gives the usual third. Returns 1 on success; 0 for a null or
// short segment, a non-finite input, a negative `tension`, or when no tangent
// exists (all points coincide).
MORVEND_EXPORT int32_t BezierSmoothLink2(std::vector<Point2d>* first, std::vector<Point2d>* last,
                                         double tension, ResultHolder<Point2d> result);
}

using StrevolinFn = decltype(&Strevolin);
using SplitBezierFn = decltype(&SplitBezier);
using BezierFixedFn = decltype(&BezierFixed);
using BezierSmoothLink2Fn = decltype(&BezierSmoothLink2);

#endif
