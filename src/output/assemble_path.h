// Path assembly: the fitted chain, its first segment reworked at the join node
// when the new stroke continues the existing path.
#ifndef MORVEND_OUTPUT_ASSEMBLE_PATH_H
#define MORVEND_OUTPUT_ASSEMBLE_PATH_H

#include <vector>

#include "entry/smear_context.h"
#include "merge/merge_path.h"

namespace morvend {

// When the merge spliced the route on, the path library re-makes the first
// segment from the merge's join node; on any failure of that call, and
// without a splice, `assembled` is the fitted chain as it came.
void AssemblePath(const SmearContext& context, const std::vector<Point2d>& fitted,
                  const MergeResult& merge, std::vector<Point2d>& assembled);

}  // namespace morvend

#endif
