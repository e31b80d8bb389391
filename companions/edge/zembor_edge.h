// Zembor_MorvendEdge.dll: the edge detector that Morvend.dll loads from its
// own folder. One export, Ix_ImageEdgesDetect.
#ifndef ZEMBOR_EDGE_H
#define ZEMBOR_EDGE_H

#include <cstddef>
#include <cstdint>

#include "morvend.h"

// The 56-byte parameter record (8-byte aligned doubles, as on every target).
// How the detector reads each field is documented with the detector.
struct EdgeDetectParams {
  int32_t field0;   // offset 0
  double field8;    // offset 8
  int32_t field16;  // offset 16
  double field24;   // offset 24
  int32_t field32;  // offset 32
  int32_t field36;  // offset 36
  int32_t field40;  // offset 40
  int32_t field44;  // offset 44
  int32_t field48;  // offset 48
  int32_t field52;  // offset 52
};
static_assert(sizeof(EdgeDetectParams) == 56, "detector record is 56 bytes");
static_assert(offsetof(EdgeDetectParams, field8) == 8 && offsetof(EdgeDetectParams, field24) == 24 &&
                  offsetof(EdgeDetectParams, field52) == 52,
              "detector record layout");

extern "C" {
// planes: `channelCount` contiguous planes of width * height bytes. Writes the
// edge map (0 or 255) and two response planes into the three output blocks of
// width * height bytes. Returns 0 on success, non-zero on failure.
MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t** planes, int32_t channelCount, int32_t width,
                                           int32_t height, uint8_t* edgeMap, uint8_t* edgeImageA,
                                           uint8_t* edgeImageB, int32_t reserved8,
                                           HostAllocator* allocator, EdgeDetectParams* params,
                                           bool option, int32_t reserved12);
}

using EdgeDetectFn = decltype(&Ix_ImageEdgesDetect);

#endif
