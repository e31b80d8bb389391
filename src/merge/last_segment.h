// The existing path's last segment as pixels, and the geometry of the node it
// starts from (the join fields path assembly needs to keep the curve smooth).
#ifndef MORVEND_MERGE_LAST_SEGMENT_H
#define MORVEND_MERGE_LAST_SEGMENT_H

#include <cstdint>
#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// True unless the node's two handles point in exactly opposite directions
// (handles that point the same way make a cusp: true). A zero-length handle
// leaves the angle undefined: that counts as smooth (false).
bool IsCornerNode(const PathNode& node);

// Pixels of the segment between the path's last two nodes, first node to
// last, in image pixels. With two or more nodes it first writes the join
// fields (joinNodeIndex, joinAnchor, joinHandle, joinCorner). False when the
// path library failed or threw; the raster is then empty.
bool RasterizeLastSegment(SmearContext& context, std::vector<Point2d>& raster);

}  // namespace morvend

#endif
