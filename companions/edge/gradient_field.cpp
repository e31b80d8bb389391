#include "gradient_field.h"

#include <algorithm>

#include "binomial_smoothing.h"

namespace zembor {
namespace {

void Resize(GradientRow& row, int32_t width) {
  for (auto* v : {&row.dx, &row.dy, &row.topCrack, &row.leftCrack}) v->resize(size_t(width));
  row.magnitude2.resize(size_t(width));
}

inline int16_t Abs16(int16_t v) { return v < 0 ? int16_t(-v) : v; }

// One plane's row y from its rows above, at and below (each with its
// repeated end pixels at [-1] and [width]). With h the 1-2-1 sum along a row
// and v the 1-2-1 sum down a column, the Sobel derivatives are
// h(below) - h(above) and v(x + 1) - v(x - 1), and the crack derivatives
// h(at) - h(above) and v(x) - v(x - 1). The first plane writes the row;
// later ones replace the Sobel derivatives where their gradient is
// stronger (the earlier plane wins a tie) and raise the crack derivatives.
template <bool kFirst>
void PlaneRow(const uint8_t* __restrict up, const uint8_t* __restrict mid,
              const uint8_t* __restrict down, int32_t width, int16_t* __restrict dx,
              int16_t* __restrict dy, int32_t* __restrict magnitude2, int16_t* __restrict top,
              int16_t* __restrict left) {
  for (int32_t x = 0; x < width; ++x) {
    const int16_t hUp = int16_t(up[x - 1] + 2 * up[x] + up[x + 1]);
    const int16_t hMid = int16_t(mid[x - 1] + 2 * mid[x] + mid[x + 1]);
    const int16_t hDown = int16_t(down[x - 1] + 2 * down[x] + down[x + 1]);
    const int16_t vLeft = int16_t(up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
    const int16_t vMid = int16_t(up[x] + 2 * mid[x] + down[x]);
    const int16_t vRight = int16_t(up[x + 1] + 2 * mid[x + 1] + down[x + 1]);
    const int16_t gx = int16_t(vRight - vLeft), gy = int16_t(hDown - hUp);
    const int16_t t = Abs16(int16_t(hMid - hUp)), l = Abs16(int16_t(vMid - vLeft));
    const int32_t m = int32_t(gx) * gx + int32_t(gy) * gy;
    if constexpr (kFirst) {
      dx[x] = gx, dy[x] = gy, magnitude2[x] = m, top[x] = t, left[x] = l;
    } else {
      // Selected with a mask: the compiler keeps a select of int16 lanes
      // under an int32 comparison out of its vector code.
      const int16_t keep = int16_t(-int16_t(m > magnitude2[x]));
      dx[x] = int16_t((gx & keep) | (dx[x] & ~keep));
      dy[x] = int16_t((gy & keep) | (dy[x] & ~keep));
      magnitude2[x] = std::max(m, magnitude2[x]);
      top[x] = std::max(top[x], t);
      left[x] = std::max(left[x], l);
    }
  }
}

}  // namespace

ColourGradient::ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                               int32_t height, int32_t radius)
    : width_(width), height_(height), planeCount_(planeCount), stride_(size_t(width) + 2) {
  const size_t planeSize = stride_ * size_t(height);
  smoothed_.resize(planeSize * size_t(planeCount));
  for (int32_t c = 0; c < planeCount; ++c) {
    uint8_t* plane = smoothed_.data() + planeSize * size_t(c);
    SmoothPlane(planes[c], width, height, radius, plane + 1, stride_);
    for (int32_t y = 0; y < height; ++y) {
      uint8_t* row = plane + size_t(y) * stride_;
      row[0] = row[1];
      row[size_t(width) + 1] = row[width];
    }
  }
}

void ColourGradient::Row(int32_t y, GradientRow& row) const {
  Resize(row, width_);
  const size_t planeSize = stride_ * size_t(height_);
  for (int32_t c = 0; c < planeCount_; ++c) {
    const uint8_t* plane = smoothed_.data() + planeSize * size_t(c) + 1;
    const uint8_t* up = plane + size_t(std::max(y - 1, 0)) * stride_;
    const uint8_t* mid = plane + size_t(y) * stride_;
    const uint8_t* down = plane + size_t(std::min(y + 1, height_ - 1)) * stride_;
    if (c == 0)
      PlaneRow<true>(up, mid, down, width_, row.dx.data(), row.dy.data(), row.magnitude2.data(),
                     row.topCrack.data(), row.leftCrack.data());
    else
      PlaneRow<false>(up, mid, down, width_, row.dx.data(), row.dy.data(), row.magnitude2.data(),
                      row.topCrack.data(), row.leftCrack.data());
  }
}

}  // namespace zembor
