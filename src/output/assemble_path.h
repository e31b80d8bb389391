// Path assembly: the fitted chain, its first segment reworked at the join node
// when the new stroke continues the existing path.
#ifndef MORVEND_OUTPUT_ASSEMBLE_PATH_H
#define MORVEND_OUTPUT_ASSEMBLE_PATH_H

#include <vector>

#include "entry/smear_context.h"
#include "entry/stage_result.h"
#include "merge/merge_path.h"

namespace morvend {

// The fitted chain, its first segment re-made by the path library from the
// merge's join node when the merge spliced the route on. On any failure of
// that call, and without a splice, the fitted chain as it came. It cannot
// fail.
StageResult<std::vector<Point2d>> AssemblePath(const SmearContext& context,
                                               const std::vector<Point2d>& fitted,
                                               const MergeResult& merge);

}  // namespace morvend

#endif
