// The stroke record: the last stroke's end points, beside the module file.
#ifndef MORVEND_JOINING_STROKE_RECORD_H
#define MORVEND_JOINING_STROKE_RECORD_H

#include <cstdint>
#include <string>

#include "entry/smear_context.h"

namespace morvend {

// 0 when written, 7 when the file cannot be opened for writing.
int32_t WriteStrokeRecord(const SmearContext& context);
// Fills out from the file; values whose bytes are missing stay as they were.
void ReadStrokeRecord(const std::string& path, int32_t out[4]);

}  // namespace morvend

#endif
