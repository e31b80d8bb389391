// Output: the complete new path as one Bezier chain, into the host's result.
#ifndef MORVEND_OUTPUT_WRITE_OUTPUT_H
#define MORVEND_OUTPUT_WRITE_OUTPUT_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// 0 when `produced` was replaced, 7 when the final chain is malformed
// (`produced` untouched).
int32_t WriteOutput(SmearContext& context, std::vector<Point2d>& assembled, bool mergeFlag,
                    std::vector<Point2d>& produced);

}  // namespace morvend

#endif
