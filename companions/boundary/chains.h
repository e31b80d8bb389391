// Edge chains: hysteresis over the ridges, and the chains' own repairs.
#ifndef BOUNDARY_CHAINS_H
#define BOUNDARY_CHAINS_H

#include "plane.h"
#include "thresholds.h"
#include "tuning.h"

namespace boundary {

// 1 at every ridge pixel at or above `t.low` that is 8-connected, through
// such pixels, to one at or above `t.high`; chains of fewer than
// `minimumLength` pixels dropped.
BytePlane TraceChains(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, int32_t minimumLength);

// The chains one pixel wide: pixels that only round the corner of a
// diagonal step or thicken a chain (their chain neighbours touch each other
// without them) removed in one sweep, so that every chain keeps its
// 8-connection and its ends.
// Given the plane to keep, the thinned chains take its place.
BytePlane ThinChains(const BytePlane& chains);
BytePlane ThinChains(BytePlane&& chains);

// Chain ends carried on along the strength's ridge: from each end, up to
// `reach` steps to the strongest of the three pixels ahead, while that is
// at least `floor`, until it meets a chain. Where a boundary fades under
// the low threshold for a stretch, or suppression cuts it short where it
// meets another edge or bends sharply, the chain goes on across.
BytePlane ExtendChainEnds(const BytePlane& chains, const FloatPlane& strength, int32_t reach, double floor);

// The chains widened where the boundary is: every pixel within `radius` of
// a chain, reached through pixels whose strength is at least `floor` and
// `shareOfChain` of the chain pixel the band grew from, joins it. Where
// suppression breaks a boundary's chain (at junctions, acute tips, fading
// stretches) its strength stays high beside the break and the band carries
// the chain across; on the flanks of a clean edge the strength falls away
// within a pixel, and the chain stays thin there; texture, whose strength
// the surround took, stays out.
BytePlane WidenAlongStrength(const BytePlane& chains, const FloatPlane& strength, int32_t radius, double floor,
                             double shareOfChain);

// Chain ends joined across gaps of up to `reach` pixels to another chain
// ahead of them (within 90 degrees of the end's direction), by a straight
// run of pixels. Suppression leaves such gaps where an edge bends sharply
// or meets another.
BytePlane CloseGaps(const BytePlane& chains, int32_t reach);

// Branches cut loose from the junctions of chains: where three or more
// branches meet, a branch whose mean strength over its first `sample`
// pixels is below `share` of the strongest branch there loses the
// `length` pixels next to the junction. Texture that touches a boundary
// then stays a chain of its own, and a stroke's region does not grow
// into it.
BytePlane DetachWeakBranches(const BytePlane& chains, const FloatPlane& strength, double share, int32_t length,
                             int32_t sample);

// The detector's chain passes in turn, each on the one before's output:
// TraceChains, ThinChains, ExtendChainEnds, ThinChains, CloseGaps,
// ThinChains, DetachWeakBranches and WidenAlongStrength, with the tuning's
// settings (the reaches and floors of `t.low`).
// `chains`: the one-pixel chains the bands grow from; `map`: the edge map.
struct ChainPlanes {
  BytePlane chains, map;
};
ChainPlanes ChainMap(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, const Tuning& tuning);

}  // namespace boundary

#endif
