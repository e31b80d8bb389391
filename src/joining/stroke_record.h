// The stroke record: the end points of the last stroke whose call delivered
// a path. It lives in two places: a file beside the module (16 bytes, four
// little-endian int32: start x, start y, end x, end y, in image pixels, no
// header; the same bytes on every host), and the process's memory. Within a
// process the memory wins; the file serves the first call of a process, and
// an unwritable folder costs only that (entry/process_state.h lists all that
// outlives a call).
#ifndef MORVEND_JOINING_STROKE_RECORD_H
#define MORVEND_JOINING_STROKE_RECORD_H

#include <cstdint>

#include "entry/smear_context.h"
#include "platform/module_services.h"

namespace morvend {

constexpr size_t kStrokeRecordValues = 4;  // start x, start y, end x, end y
constexpr size_t kStrokeValueBytes = 4;    // little-endian int32
constexpr size_t kStrokeRecordBytes = kStrokeRecordValues * kStrokeValueBytes;

// Writes the stroke to the file as the host passed it. False when the file
// cannot be opened or written.
bool WriteStrokeRecord(const SmearContext& context);
// Fills out from the file; values whose bytes are missing (no file, a short
// file) stay as they were, so a caller that zeroes out reads zeros.
void ReadStrokeRecord(const platform::NativePath& path, int32_t out[kStrokeRecordValues]);

// For a call that delivered its path: keeps the stroke in memory for the
// record at `strokeFilePath`, and writes the file when the folder allows.
void RememberDeliveredStroke(const SmearContext& context);
// The last delivered stroke for the record at `path`: from memory when this
// process delivered one there, else from the file (as ReadStrokeRecord).
void RecallStroke(const platform::NativePath& path, int32_t out[kStrokeRecordValues]);

}  // namespace morvend

#endif
