// The junction bridge: the last pixels of the old segment (the tail) and the
// first points of the new route (the head) replaced by one 4-connected walk
// from the tail's far end through the place where the two pieces meet.
// All points are image pixels; inside the box images they are shifted by the
// box's top-left corner.
#ifndef MORVEND_MERGE_JUNCTION_BRIDGE_H
#define MORVEND_MERGE_JUNCTION_BRIDGE_H

#include <cstdint>
#include <vector>

#include "entry/smear_context.h"
#include "merge/box_image.h"

namespace morvend {

constexpr int32_t kJunctionWindow = 25;  // points taken from each piece

struct Junction {
  std::vector<Point2d> tail;  // last raster points, newest first
  std::vector<Point2d> head;  // first route points, in order
  IntRect box{0, 0, 0, 0};    // one pixel wider than the points on the left and top
  IntPoint g{0, 0};           // the tail's last entry, box coordinates
  BoxImage mark;              // 0 empty, kMarkHead, kMarkTail; set only when the pieces connect
};

// Fills tail, head, box and G, marks both pieces and tells whether a head
// pixel can be reached from G by 4-neighbour steps over tail pixels. False
// also when the box images cannot be had.
bool FindJunction(const SmearContext& context, const std::vector<Point2d>& raster,
                  const std::vector<Point2d>& route, int32_t window, Junction& junction);

// The bridge, G first, in image pixels: along the tail until a head pixel is
// adjacent, then along the head. A tail walk that runs into a dead end stops
// there and the bridge goes no further. False (bridge empty) when its working
// image cannot be had.
bool WalkJunction(const BoxImage& mark, const IntRect& box, IntPoint g,
                     std::vector<Point2d>& bridge);

}  // namespace morvend

#endif
