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

// The node a spliced stroke continues from: the existing path's last but one.
struct JoinNode {
  int32_t index = 0;  // in the existing path
  Point2d anchor{0, 0};
  Point2d handle{0, 0};  // outHandle - anchor
  bool corner = false;   // as IsCornerNode
};

// Pixels of the segment between the path's last two nodes, first node to
// last, in image pixels. With two or more nodes it first fills `join` from
// the segment's first node. False when the path library failed or threw; the
// raster is then empty.
bool RasterizeLastSegment(const SmearContext& context, std::vector<Point2d>& raster,
                          JoinNode& join);

}  // namespace morvend

#endif
