// Path assembly: the fitted chain, its first segment reworked at the join node
// when the new stroke continues the existing path.
#ifndef MORVEND_OUTPUT_ASSEMBLE_PATH_H
#define MORVEND_OUTPUT_ASSEMBLE_PATH_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

void AssemblePath(SmearContext& context, const std::vector<Point2d>& fitted, bool mergeFlag,
                  std::vector<Point2d>& assembled);

}  // namespace morvend

#endif
