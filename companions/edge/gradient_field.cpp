#include "gradient_field.h"

#include <algorithm>
#include <cstring>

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

// `radius` passes along a row. The row is copied with `radius` repeated
// pixels on each side, so that the passes need no bounds: pass k leaves
// valid pixels from k - radius to width - 1 + radius - k.
void SmoothRow(const uint8_t* in, int32_t width, int32_t radius, uint8_t* padded,
               uint8_t* other, uint8_t* out) {
  const int32_t r = radius;
  std::memcpy(padded + r, in, size_t(width));
  std::memset(padded, in[0], size_t(r));
  std::memset(padded + r + width, in[width - 1], size_t(r));
  uint8_t* from = padded;
  uint8_t* to = other;
  for (int32_t k = 1; k <= r; ++k) {
    const uint8_t* __restrict f = from + r;
    uint8_t* __restrict t = (k == r ? out : to + r);
    const int32_t first = k - r, last = width - 1 + r - k;
    for (int32_t x = first; x <= last; ++x) t[x] = OneTwoOne(f[x - 1], f[x], f[x + 1]);
    std::swap(from, to);
  }
}

// One pass down the columns, the first and last rows repeated.
void SmoothColumnsOnce(const uint8_t* in, int32_t width, int32_t height, uint8_t* out) {
  const size_t w = size_t(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* __restrict up = in + size_t(std::max(y - 1, 0)) * w;
    const uint8_t* __restrict mid = in + size_t(y) * w;
    const uint8_t* __restrict down = in + size_t(std::min(y + 1, height - 1)) * w;
    uint8_t* __restrict target = out + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) target[x] = OneTwoOne(up[x], mid[x], down[x]);
  }
}

// Sobel derivatives of one row (borders repeated) into dx, dy and their
// squared magnitude.
void SobelRow(const uint8_t* __restrict up, const uint8_t* __restrict mid,
              const uint8_t* __restrict down, int32_t width, int16_t* __restrict dx,
              int16_t* __restrict dy, int32_t* __restrict magnitude2) {
  auto at = [&](int32_t x) {
    const int32_t l = std::max(x - 1, 0), r = std::min(x + 1, width - 1);
    const int32_t gx = (up[r] - up[l]) + 2 * (mid[r] - mid[l]) + (down[r] - down[l]);
    const int32_t gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
    dx[x] = int16_t(gx), dy[x] = int16_t(gy), magnitude2[x] = gx * gx + gy * gy;
  };
  at(0);
  for (int32_t x = 1; x < width - 1; ++x) {
    const int16_t gx = int16_t((up[x + 1] - up[x - 1]) + 2 * (mid[x + 1] - mid[x - 1]) +
                               (down[x + 1] - down[x - 1]));
    const int16_t gy = int16_t((down[x - 1] + 2 * down[x] + down[x + 1]) -
                               (up[x - 1] + 2 * up[x] + up[x + 1]));
    dx[x] = gx;
    dy[x] = gy;
    magnitude2[x] = int32_t(gx) * gx + int32_t(gy) * gy;
  }
  if (width > 1) at(width - 1);
}

// Sobel derivatives of one more plane's row, taken where its gradient is
// stronger than the best so far (the earlier plane wins a tie).
void SobelRowKeepStronger(const uint8_t* __restrict up, const uint8_t* __restrict mid,
                          const uint8_t* __restrict down, int32_t width,
                          int16_t* __restrict bestDx, int16_t* __restrict bestDy,
                          int32_t* __restrict bestMagnitude2, int16_t* __restrict dx,
                          int16_t* __restrict dy, int32_t* __restrict magnitude2) {
  SobelRow(up, mid, down, width, dx, dy, magnitude2);
  for (int32_t x = 0; x < width; ++x) {
    const int32_t m = magnitude2[x], best = bestMagnitude2[x];
    const int16_t keep = int16_t(-int16_t(m > best));  // all ones where stronger
    bestDx[x] = int16_t((dx[x] & keep) | (bestDx[x] & ~keep));
    bestDy[x] = int16_t((dy[x] & keep) | (bestDy[x] & ~keep));
    bestMagnitude2[x] = m > best ? m : best;
  }
}

void Resize(GradientRow& row, int32_t width) {
  row.dx.resize(size_t(width));
  row.dy.resize(size_t(width));
  row.magnitude2.resize(size_t(width));
}

}  // namespace

void SmoothPlane(const uint8_t* in, int32_t width, int32_t height, int32_t radius,
                 uint8_t* scratch, uint8_t* out) {
  const size_t w = size_t(width);
  if (radius <= 0) {
    std::memcpy(out, in, w * size_t(height));
    return;
  }
  // The passes down the columns alternate between the two buffers and end
  // in `out`.
  uint8_t* rows = radius % 2 == 1 ? scratch : out;
  uint8_t* other = rows == out ? scratch : out;
  std::vector<uint8_t> padded(w + 2 * size_t(radius)), spare(padded.size());
  for (int32_t y = 0; y < height; ++y)
    SmoothRow(in + size_t(y) * w, width, radius, padded.data(), spare.data(), rows + size_t(y) * w);
  for (int32_t k = 0; k < radius; ++k) {
    SmoothColumnsOnce(rows, width, height, other);
    std::swap(rows, other);
  }
}

ColourGradient::ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                               int32_t height, int32_t radius)
    : width_(width), height_(height), planeCount_(planeCount) {
  const size_t area = size_t(width) * size_t(height);
  smoothed_.resize(area * size_t(planeCount));
  std::vector<uint8_t> scratch(area);
  for (int32_t c = 0; c < planeCount; ++c)
    SmoothPlane(planes[c], width, height, radius, scratch.data(), smoothed_.data() + area * size_t(c));
  Resize(planeRow_, width);
}

void ColourGradient::Row(int32_t y, GradientRow& row) {
  Resize(row, width_);
  const size_t w = size_t(width_), area = w * size_t(height_);
  for (int32_t c = 0; c < planeCount_; ++c) {
    const uint8_t* plane = smoothed_.data() + area * size_t(c);
    const uint8_t* up = plane + size_t(std::max(y - 1, 0)) * w;
    const uint8_t* mid = plane + size_t(y) * w;
    const uint8_t* down = plane + size_t(std::min(y + 1, height_ - 1)) * w;
    if (c == 0) {
      SobelRow(up, mid, down, width_, row.dx.data(), row.dy.data(), row.magnitude2.data());
    } else {
      SobelRowKeepStronger(up, mid, down, width_, row.dx.data(), row.dy.data(), row.magnitude2.data(),
                           planeRow_.dx.data(), planeRow_.dy.data(), planeRow_.magnitude2.data());
    }
  }
}

}  // namespace zembor
