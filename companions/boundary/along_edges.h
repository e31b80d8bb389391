// The response planes smoothed along each edge.
//
// With the responses peaked across each edge (crack_peaks.h) the path keeps
// to the crack the edge's ridge takes, and on a photograph that ridge steps
// a row up or down with the noise; each step of two pixels or more is a
// corner to the curve fitting, and an anchor. Each response is averaged
// with those of its two neighbours along the edge (the fine gradient's unit
// tangent rounded to a whole pixel's step), so that a lone row's
// noise no longer moves the cheapest route.
#ifndef BOUNDARY_ALONG_EDGES_H
#define BOUNDARY_ALONG_EDGES_H

#include "gradient.h"
#include "responses.h"

namespace boundary {

// Each pixel with a gradient and a response: A and B the rounded means of
// the pixel's and its two neighbours' along the tangent (those in the
// plane), an open response staying at least 1. The tangent (-gy, gx) goes
// to the neighbour (sx, sy) with sx = sign(-gy) where 3 gy^2 >= gx^2 (else
// 0) and sy = sign(gx) where 3 gx^2 >= gy^2 (else 0): each part of the unit
// tangent rounded to a whole pixel (diagonal between 30 and 60 degrees).
// SmoothAlongEdgesScalar is the definition, pixel by pixel; SmoothAlongEdges
// runs its vector kernel, equal to it bit for bit.
ResponsePlanes SmoothAlongEdges(const ResponsePlanes& responses, const Gradient& fine);
ResponsePlanes SmoothAlongEdgesScalar(const ResponsePlanes& responses, const Gradient& fine);
void SmoothAlongEdgesPixel(const ResponsePlanes& responses, const Gradient& fine, int32_t x, int32_t y,
                           ResponsePlanes& out);
#ifdef __SSE2__
ResponsePlanes SmoothAlongEdgesSse2(const ResponsePlanes& responses, const Gradient& fine);
#endif

}  // namespace boundary

#endif
