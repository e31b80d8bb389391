// The pipeline driver: the stages of one call, in order.
#ifndef MORVEND_ENTRY_PIPELINE_H
#define MORVEND_ENTRY_PIPELINE_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// kMorvendOk with the new path in `produced`, or the first failing stage's
// code; `produced` is written only on success. Memory exhaustion in a stage
// throws, and the export's guard reports it as kMorvendFailure.
// The context is the call's record, only read; the images are the stages' own.
int32_t RunPipeline(const SmearContext& context, StageImages& images,
                    std::vector<Point2d>& produced);

}  // namespace morvend

#endif
