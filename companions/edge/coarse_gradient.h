// The gradient at four times the detector's scale, from the planes averaged
// over 4 x 4 blocks. A boundary between two regions of different colour
// keeps its gradient there; texture and noise, whose light and dark streaks
// average out over a few pixels, lose most of theirs.
#ifndef ZEMBOR_COARSE_GRADIENT_H
#define ZEMBOR_COARSE_GRADIENT_H

#include <cstdint>
#include <vector>

namespace zembor {

struct CoarseGradient {
  static constexpr int32_t kFactor = 4;  // full-size pixels per coarse pixel, each way
  // A pixel's gradient counts at most kGain times the coarse gradient: on a
  // step the coarse measure is about half the fine one, so boundaries keep
  // theirs.
  static constexpr uint32_t kGain = 3;
  int32_t width = 0, height = 0;         // of the coarse grid
  std::vector<uint16_t> codes;           // magnitude codes (MagnitudeCode), row-major
};

// The coarse gradient of the first `planeCount` planes (width x height),
// smoothed with `radius` binomial passes on the coarse grid.
// Throws std::bad_alloc.
CoarseGradient MeasureCoarseGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                                     int32_t height, int32_t radius);

// Row y of the full-size image: per pixel the largest code of the 2 x 2
// coarse pixels around it, times kGain, at most `cap`. `scratch` holds
// coarse-width entries.
void CoarseRow(const CoarseGradient& coarse, int32_t y, int32_t width, uint16_t cap,
               std::vector<uint16_t>& scratch, uint16_t* out);

}  // namespace zembor

#endif
