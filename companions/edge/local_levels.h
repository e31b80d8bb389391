// The texture level around each pixel, for the response planes' scale: the
// median gradient of 16 x 16 blocks, read between the blocks' centres.
//
// A median reads the ground an outline lies on, not the outline: a
// boundary, even a soft one several pixels wide, covers less than half of a
// block, so a block holding only a boundary over smooth regions reads the
// regions' quiet level and the boundary reads strong. Inside a texture,
// most of a block's pixels are texture, the median follows it, and the
// texture reads weak. A level taken over the whole region would do neither
// once the region holds both a busy texture and quiet ground, as photographs
// do.
#ifndef ZEMBOR_LOCAL_LEVELS_H
#define ZEMBOR_LOCAL_LEVELS_H

#include <cstdint>
#include <vector>

namespace zembor {

struct LocalLevels {
  static constexpr int32_t kBlock = 16;  // pixels per block, each way
  int32_t width = 0;                     // of the image measured
  int32_t blocksWide = 0, blocksHigh = 0;
  std::vector<float> medians;  // per block, on the gradient measure, row-major
};

// The response planes reach half their range at kLocalGain times the
// level around the pixel.
constexpr float kLocalGain = 3.5f;

// The block medians of a width x height image of magnitude codes
// (MagnitudeCode). Blocks at the right and bottom may be narrower.
// Throws std::bad_alloc.
LocalLevels MeasureLocalLevels(const uint16_t* codes, int32_t width, int32_t height);

// Row y's scales for CompressResponses: per pixel the larger of `least` and
// `gain` times the level between the nearest block centres (bilinear; the
// outermost half blocks take the outermost centres' level), times `unit`
// (the planes' units per unit of the measure), for the width the levels
// were measured on. `rowLevels` is scratch.
void ScaleRow(const LocalLevels& levels, int32_t y, float least, float gain, float unit,
              std::vector<float>& rowLevels, float* scales);

}  // namespace zembor

#endif
