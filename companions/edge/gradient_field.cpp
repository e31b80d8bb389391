#include "gradient_field.h"

#include <algorithm>
#include <cstring>

namespace zembor {
namespace {

// Row r of the binomial coefficients C(2r, k); each row sums to 4^r <= 256,
// so a weighted sum of bytes fits 16 bits.
constexpr uint16_t kBinomial[5][9] = {
    {1},
    {1, 2, 1},
    {1, 4, 6, 4, 1},
    {1, 6, 15, 20, 15, 6, 1},
    {1, 8, 28, 56, 70, 56, 28, 8, 1},
};

template <int R>
void SmoothRow(const uint8_t* in, int32_t width, uint8_t* out) {
  constexpr const uint16_t* c = kBinomial[R];
  constexpr uint16_t half = uint16_t(1u << (2 * R)) / 2;
  auto clamped = [&](int32_t x) { return in[std::clamp(x, 0, width - 1)]; };
  int32_t x = 0;
  for (; x < std::min(R, width); ++x) {
    uint32_t sum = half;
    for (int k = -R; k <= R; ++k) sum += c[k + R] * clamped(x + k);
    out[x] = uint8_t(sum >> (2 * R));
  }
  for (; x < width - R; ++x) {
    uint16_t sum = half;
    for (int k = -R; k <= R; ++k) sum = uint16_t(sum + c[k + R] * in[x + k]);
    out[x] = uint8_t(sum >> (2 * R));
  }
  for (; x < width; ++x) {
    uint32_t sum = half;
    for (int k = -R; k <= R; ++k) sum += c[k + R] * clamped(x + k);
    out[x] = uint8_t(sum >> (2 * R));
  }
}

template <int R>
void SmoothColumns(const uint8_t* in, int32_t width, int32_t height, uint8_t* out) {
  constexpr const uint16_t* c = kBinomial[R];
  constexpr uint16_t half = uint16_t(1u << (2 * R)) / 2;
  const uint8_t* rows[2 * R + 1];
  for (int32_t y = 0; y < height; ++y) {
    for (int k = -R; k <= R; ++k)
      rows[k + R] = in + size_t(std::clamp(y + k, 0, height - 1)) * size_t(width);
    uint8_t* target = out + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) {
      uint16_t sum = half;
      for (int k = 0; k <= 2 * R; ++k) sum = uint16_t(sum + c[k] * rows[k][x]);
      target[x] = uint8_t(sum >> (2 * R));
    }
  }
}

template <int R>
void Smooth(const uint8_t* in, int32_t width, int32_t height, uint8_t* scratch, uint8_t* out) {
  for (int32_t y = 0; y < height; ++y)
    SmoothRow<R>(in + size_t(y) * size_t(width), width, scratch + size_t(y) * size_t(width));
  SmoothColumns<R>(scratch, width, height, out);
}

// Sobel derivatives of one row (borders repeated) into dx, dy and their
// squared magnitude.
void SobelRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t width,
              int16_t* dx, int16_t* dy, int32_t* magnitude2) {
  auto at = [&](int32_t x) {
    const int32_t l = std::max(x - 1, 0), r = std::min(x + 1, width - 1);
    const int32_t gx = (up[r] - up[l]) + 2 * (mid[r] - mid[l]) + (down[r] - down[l]);
    const int32_t gy = (down[l] + 2 * down[x] + down[r]) - (up[l] + 2 * up[x] + up[r]);
    dx[x] = int16_t(gx), dy[x] = int16_t(gy), magnitude2[x] = gx * gx + gy * gy;
  };
  at(0);
  for (int32_t x = 1; x < width - 1; ++x) {
    const int32_t gx = (up[x + 1] - up[x - 1]) + 2 * (mid[x + 1] - mid[x - 1]) + (down[x + 1] - down[x - 1]);
    const int32_t gy = (down[x - 1] + 2 * down[x] + down[x + 1]) - (up[x - 1] + 2 * up[x] + up[x + 1]);
    dx[x] = int16_t(gx), dy[x] = int16_t(gy), magnitude2[x] = gx * gx + gy * gy;
  }
  if (width > 1) at(width - 1);
}

// Keeps, per pixel, the plane with the larger gradient (the earlier plane
// on a tie).
void KeepStronger(const int16_t* dx, const int16_t* dy, const int32_t* magnitude2, int32_t width,
                  int16_t* bestDx, int16_t* bestDy, int32_t* bestMagnitude2) {
  for (int32_t x = 0; x < width; ++x) {
    const bool stronger = magnitude2[x] > bestMagnitude2[x];
    bestDx[x] = stronger ? dx[x] : bestDx[x];
    bestDy[x] = stronger ? dy[x] : bestDy[x];
    bestMagnitude2[x] = stronger ? magnitude2[x] : bestMagnitude2[x];
  }
}

}  // namespace

void SmoothPlane(const uint8_t* in, int32_t width, int32_t height, int32_t radius,
                 uint8_t* scratch, uint8_t* out) {
  switch (radius) {
    case 1: return Smooth<1>(in, width, height, scratch, out);
    case 2: return Smooth<2>(in, width, height, scratch, out);
    case 3: return Smooth<3>(in, width, height, scratch, out);
    case 4: return Smooth<4>(in, width, height, scratch, out);
    default: std::memcpy(out, in, size_t(width) * size_t(height));
  }
}

void ComputeGradient(uint8_t* const* planes, int32_t planeCount, int32_t width, int32_t height,
                     int32_t radius, GradientField& field) {
  const size_t area = size_t(width) * size_t(height);
  field.width = width;
  field.height = height;
  field.dx.resize(area);
  field.dy.resize(area);
  field.magnitude2.resize(area);
  std::vector<uint8_t> scratch(area), smoothed(area);
  const size_t rowLength = static_cast<size_t>(width);
  std::vector<int16_t> rowDx(rowLength), rowDy(rowLength);
  std::vector<int32_t> rowMagnitude2(rowLength);

  for (int32_t c = 0; c < planeCount; ++c) {
    SmoothPlane(planes[c], width, height, radius, scratch.data(), smoothed.data());
    for (int32_t y = 0; y < height; ++y) {
      const size_t row = size_t(y) * size_t(width);
      const uint8_t* up = smoothed.data() + size_t(std::max(y - 1, 0)) * size_t(width);
      const uint8_t* mid = smoothed.data() + row;
      const uint8_t* down = smoothed.data() + size_t(std::min(y + 1, height - 1)) * size_t(width);
      if (c == 0) {
        SobelRow(up, mid, down, width, &field.dx[row], &field.dy[row], &field.magnitude2[row]);
      } else {
        SobelRow(up, mid, down, width, rowDx.data(), rowDy.data(), rowMagnitude2.data());
        KeepStronger(rowDx.data(), rowDy.data(), rowMagnitude2.data(), width, &field.dx[row],
                     &field.dy[row], &field.magnitude2[row]);
      }
    }
  }
}

}  // namespace zembor
