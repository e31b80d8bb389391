#include "joining/stroke_record.h"

namespace morvend {

int32_t WriteStrokeRecord(const SmearContext& /*context*/) { return 0; }
void ReadStrokeRecord(const std::string& /*path*/, int32_t /*out*/[4]) {}

}  // namespace morvend
