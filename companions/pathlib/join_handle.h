// How long the first handle of a segment re-made at a smooth join node is.
#ifndef STREVOLIN_JOIN_HANDLE_H
#define STREVOLIN_JOIN_HANDLE_H

#include <array>

#include "morvend.h"

// The length in (0, `longest`] of the first handle, laid from `anchor` along
// the unit vector `along`, that keeps the segment `anchor`, handle,
// fitted[2], fitted[3] closest to `fitted` (root mean square distance between
// the two curves), or the longest one within 0.05 px of that distance. When
// the join node's tangent agrees with the fitted one that is the fitted
// handle itself; when it does not, a long handle would carry the node's
// direction far into the segment and bow it away from the outline, so the
// handle gets shorter.
double SmoothJoinHandleLength(const std::array<Point2d, 4>& fitted, Point2d anchor, Point2d along,
                              double longest);

#endif
