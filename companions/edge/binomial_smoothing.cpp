#include "binomial_smoothing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "sse2_lanes.h"

namespace zembor {
namespace {

// The 1-2-1 kernel as two rounded averages, which map onto the processor's
// byte-average instruction: sixteen pixels per step. Each pass leans up by
// at most 3/4 of a grey level; the lean is nearly uniform and drops out of
// the derivatives.
inline uint8_t Average(uint8_t a, uint8_t b) { return uint8_t((uint32_t(a) + b + 1) >> 1); }
inline uint8_t OneTwoOne(uint8_t before, uint8_t centre, uint8_t after) {
  return Average(Average(before, after), centre);
}

// out[x] = OneTwoOne(before[x], centre[x], after[x]) for x in 0 ... n - 1,
// sixteen at a time; the last sixteen overlap the ones before them rather
// than leave a tail of single pixels (out is none of the inputs).
void OneTwoOneLanes(const uint8_t* before, const uint8_t* centre, const uint8_t* after, int32_t n,
                    uint8_t* out) {
  if (n < 16) {
    for (int32_t x = 0; x < n; ++x) out[x] = OneTwoOne(before[x], centre[x], after[x]);
    return;
  }
  auto sixteen = [&](int32_t x) {
    const __m128i mean = _mm_avg_epu8(_mm_avg_epu8(LoadLanes(before + x), LoadLanes(after + x)), LoadLanes(centre + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), mean);
  };
  // Two blocks a step: the loop's own count, add and branch are a third of
  // a block's instructions.
  int32_t x = 0;
  for (; x + 32 <= n; x += 32) sixteen(x), sixteen(x + 16);
  if (x + 16 <= n) sixteen(x), x += 16;
  if (x != n) sixteen(n - 16);
}

void OneTwoOneRows(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t width, uint8_t* out) {
  OneTwoOneLanes(up, mid, down, width, out);
}

}  // namespace

// Every pass repeats its own first and last rows, as separate passes would.
RowSmoother::RowSmoother(const uint8_t* in, int32_t width, int32_t height, int32_t radius)
    : in_(in), width_(width), height_(height), radius_(radius),
      padded_(size_t(width) + 2 * size_t(radius)), spare_(padded_.size()),
      rows_(size_t(radius) * kSlots * size_t(width)) {
  std::fill(&held_[0][0], &held_[0][0] + kMaxSmoothingRadius * kSlots, -1);
}

void RowSmoother::SmoothRow(int32_t y, uint8_t* out) {
  if (radius_ <= 0) {
    std::memcpy(out, in_ + size_t(y) * size_t(width_), size_t(width_));
    return;
  }
  const uint8_t* up = Row(radius_ - 1, y - 1);
  const uint8_t* mid = Row(radius_ - 1, y);
  const uint8_t* down = Row(radius_ - 1, y + 1);
  OneTwoOneRows(up, mid, down, width_, out);
}

// Row y (clamped) of pass `stage` down the columns; stage 0 is the input
// smoothed along its rows.
const uint8_t* RowSmoother::Row(int32_t stage, int32_t y) {
  y = std::clamp(y, 0, height_ - 1);
  const int32_t slot = y % kSlots;
  uint8_t* row = rows_.data() + (size_t(stage) * kSlots + size_t(slot)) * size_t(width_);
  if (held_[stage][slot] == y) return row;
  if (stage == 0) {
    SmoothAlongRow(in_ + size_t(y) * size_t(width_), row);
  } else {
    // Each request below keeps the rows already handed out: a pass holds
    // rows y - 1 ... y + 1 of the pass before it, and there are four slots.
    const uint8_t* up = Row(stage - 1, y - 1);
    const uint8_t* mid = Row(stage - 1, y);
    const uint8_t* down = Row(stage - 1, y + 1);
    OneTwoOneRows(up, mid, down, width_, row);
  }
  held_[stage][slot] = y;
  return row;
}

// `radius_` passes along one row, the row copied with `radius_` repeated
// pixels on each side so that the passes need no bounds: pass k leaves
// valid pixels from k - radius to width - 1 + radius - k.
void RowSmoother::SmoothAlongRow(const uint8_t* in, uint8_t* out) {
  const int32_t r = radius_, width = width_;
  std::memcpy(padded_.data() + r, in, size_t(width));
  std::memset(padded_.data(), in[0], size_t(r));
  std::memset(padded_.data() + r + width, in[width - 1], size_t(r));
  uint8_t* from = padded_.data();
  uint8_t* to = spare_.data();
  for (int32_t k = 1; k <= r; ++k) {
    const uint8_t* f = from + r;
    uint8_t* t = (k == r ? out : to + r);
    const int32_t first = k - r, last = width - 1 + r - k;
    OneTwoOneLanes(f + first - 1, f + first, f + first + 1, last - first + 1, t + first);
    std::swap(from, to);
  }
}

}  // namespace zembor
