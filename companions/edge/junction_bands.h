// Strong bands around the places where chains end or meet. Where a weaker
// outline meets a stronger edge, or crosses a thin stripe (a line of mortar,
// a highlight), the stronger edge's slope swamps the outline's ridge: its
// pixels are no longer maxima across the gradient, non-maximum suppression
// drops them, and the outline stops a few pixels short of the other edge or
// breaks on both sides of the stripe, between two junctions. The route runs
// only along the map, and goes round through whatever else is there. The
// gradient is still strong in those gaps: around every chain end and every
// junction the map takes, besides the chain, the pixels near it whose
// gradient reaches a share of the high threshold. The route then crosses on
// the cracks the response planes make cheapest. Along clean stretches of an
// outline, far from any end or junction, the map stays one pixel wide.
#ifndef ZEMBOR_JUNCTION_BANDS_H
#define ZEMBOR_JUNCTION_BANDS_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembor {

// A band reaches this far (Chebyshev) from the chain's pixels,
constexpr int32_t kBandReach = 4;
// and exists only this far from a chain end or a junction;
constexpr int32_t kKnotReach = 7;
// and its pixels' gradient is at least this share of the high threshold.
constexpr double kBandShare = 0.7;
// The map holds at most this many edge pixels with its bands: the route's
// graph over a region costs about 190 bytes a pixel, and bands on a busy
// pattern over a large region join nearly all of it. Past it, only the
// bands nearest the image's middle are added, within the largest square
// round it that keeps the map inside the budget: the pen lays its region
// out round the stroke's middle, so the bands stay where the stroke runs,
// and the caller may keep them nearer still.
constexpr size_t kLargestBandedMap = 320000;

// `classes` marks the chains' pixels kEdge (the outermost rows and columns
// hold none, and get no band pixel either). A knot is a chain pixel with
// exactly one neighbour on the chain (an end) or where the chain branches
// three or more ways (a junction); a spur of one or two pixels at the tip
// of a sharp corner is left aside, so that the tip is no knot. Sets
// `edgeMap` to `on` at every pixel that is not kEdge, lies within
// kKnotReach of a knot and within kBandReach of a chain pixel, and whose
// code (`codes`, capped as the thresholds saw them) is at least `bandCode`,
// as far as `farthest` (Chebyshev) from (width / 2, height / 2). Past
// kLargestBandedMap, only those within the largest square centred there
// that keeps the chains and the band within it. Returns the number of
// pixels added. Throws std::bad_alloc.
size_t AddJunctionBands(const std::vector<uint8_t>& classes, const uint16_t* codes, uint16_t bandCode,
                        int32_t width, int32_t height, int32_t farthest, uint8_t on, uint8_t* edgeMap);

}  // namespace zembor

#endif
