// Point ordering: the route in image pixels, spliced onto the existing path's
// last segment when the two connect by 4-neighbour steps.
#ifndef MORVEND_MERGE_MERGE_PATH_H
#define MORVEND_MERGE_MERGE_PATH_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// Fills `merged` (image pixels) and the context's join fields; returns the
// merge flag (true when the splice succeeded).
bool MergeWithPath(SmearContext& context, const std::vector<Point2d>& route,
                   std::vector<Point2d>& merged);

}  // namespace morvend

#endif
