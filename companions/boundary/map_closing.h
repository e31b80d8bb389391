// Small gaps in the edge map closed.
//
// Where an outline fades for a pixel or two (a soft, low-contrast stretch,
// a crossing the bands did not bridge), its pieces of the map stop short of
// each other. The pen's path runs only over one connected piece, and takes
// any strong edge round the gap instead, however far. A closing of the map
// (grown by `radius` pixels, then shrunk by as many) fills every gap up to
// twice `radius` wide and leaves the map's outer extent as it was.
#ifndef BOUNDARY_MAP_CLOSING_H
#define BOUNDARY_MAP_CLOSING_H

#include "plane.h"
#include "responses.h"

namespace boundary {

BytePlane CloseSmallGaps(const BytePlane& map, int32_t radius);

// Every pixel with at least the least response, so that the path may cross
// any part of the map (at a weak crack's cost) rather than find it closed.
ResponsePlanes OpenEverywhere(ResponsePlanes responses);

}  // namespace boundary

#endif
