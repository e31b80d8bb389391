// An edge detector that always fails, for the detector-failure case.
#include "zembor_edge.h"

extern "C" MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t**, int32_t, int32_t, int32_t, uint8_t*, uint8_t*,
                                                      uint8_t*, int32_t, HostAllocator*, EdgeDetectParams*, bool,
                                                      int32_t) {
  return -1;
}
