#include "zembor_edge.h"

extern "C" MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t** /*planes*/, int32_t /*channelCount*/,
                                                      int32_t /*width*/, int32_t /*height*/,
                                                      uint8_t* /*edgeMap*/, uint8_t* /*edgeImageA*/,
                                                      uint8_t* /*edgeImageB*/, int32_t /*reserved8*/,
                                                      HostAllocator* /*allocator*/,
                                                      EdgeDetectParams* /*params*/, bool /*option*/,
                                                      int32_t /*reserved12*/) {
  return 1;  // no detector yet
}
