// The stroke record: the last stroke's end points, beside the module file.
// 16 bytes, four little-endian int32 (start x, start y, end x, end y) in
// image pixels, no header. The same bytes on every host.
#ifndef MORVEND_JOINING_STROKE_RECORD_H
#define MORVEND_JOINING_STROKE_RECORD_H

#include <cstdint>
#include <string>

#include "entry/smear_context.h"

namespace morvend {

constexpr size_t kStrokeRecordBytes = 16;

// Writes the stroke as the host passed it (the ROI origin added back to the
// ROI-relative end points). 0 when written, 7 when the file cannot be
// opened or written.
int32_t WriteStrokeRecord(const SmearContext& context);
// Fills out from the file; values whose bytes are missing (no file, a short
// file) stay as they were, so a caller that zeroes out reads zeros.
void ReadStrokeRecord(const std::string& path, int32_t out[4]);

}  // namespace morvend

#endif
