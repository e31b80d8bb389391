// Path assembly: the fitted chain, its first segment reworked at the join node
// when the new stroke continues the existing path.
#ifndef MORVEND_OUTPUT_ASSEMBLE_PATH_H
#define MORVEND_OUTPUT_ASSEMBLE_PATH_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// With the merge flag, the path library re-makes the first segment from the
// join node (`joinAnchor`, `joinHandle`, `joinCorner`); on any failure of that
// call, and without the flag, `assembled` is the fitted chain as it came.
void AssemblePath(SmearContext& context, const std::vector<Point2d>& fitted, bool mergeFlag,
                  std::vector<Point2d>& assembled);

}  // namespace morvend

#endif
