/*
 * Smooths planes with a separable Gaussian, and derives from the same taps how strongly a step and
 * noise show up in central differences afterwards. GaussianKernel feeds both the scalar smoothing
 * and the two response functions, so a change to its radius or rounding moves them together. Its
 * length is odd, and the users here recover the radius as size / 2.
 */
#include "smoothing.h"

#include <algorithm>
#include <cmath>

#include "kernels.h"
#include "smoothing_kernels.h"

namespace boundary {

std::vector<float> GaussianKernel(double sigma) {
  if (sigma <= 0) return {1.0f};
  const int32_t radius = int32_t(std::ceil(3 * sigma));
  std::vector<double> k(size_t(2 * radius + 1));
  double sum = 0;
  for (int32_t i = -radius; i <= radius; ++i) sum += k[size_t(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
  std::vector<float> out(k.size());
  // Normalised in double and rounded once, so the float taps sum to 1 only up to rounding.
  for (size_t i = 0; i < k.size(); ++i) out[i] = float(k[i] / sum);
  return out;
}

FloatPlane GaussianSmooth(const FloatPlane& in, double sigma) {
#if BOUNDARY_VECTOR_KERNELS
  return GaussianSmoothVector(in, sigma);
#else
  return GaussianSmoothScalar(in, sigma);
#endif
}

FloatPlane GaussianSmoothBytes(const uint8_t* bytes, int32_t width, int32_t height, double sigma) {
#if BOUNDARY_VECTOR_KERNELS
  return GaussianSmoothVector(bytes, width, height, sigma);
#else
  return GaussianSmoothScalar(FloatPlaneOf(bytes, width, height), sigma);
#endif
}

FloatPlane GaussianSmoothScalar(const FloatPlane& in, double sigma) {
  const std::vector<float> k = GaussianKernel(sigma);
  const int32_t r = int32_t(k.size() / 2), w = in.width, h = in.height;
  // Rows: each row padded by its end pixels, then one tap at a time over
  // the whole row, which the compiler turns into vector code.
  FloatPlane rows(w, h);
  std::vector<float> padded(size_t(w + 2 * r));
  for (int32_t y = 0; y < h; ++y) {
    const float* src = in.Row(y);
    // With w = 4 and r = 2 the source indices are 0 0 0 1 2 3 3 3, so the tap loop needs no
    // clamping.
    for (int32_t i = 0; i < w + 2 * r; ++i) padded[size_t(i)] = src[std::clamp(i - r, 0, w - 1)];
    float* out = rows.Row(y);
    for (int32_t x = 0; x < w; ++x) out[x] = 0;
    for (int32_t t = 0; t <= 2 * r; ++t) {
      const float kt = k[size_t(t)];
      const float* p = padded.data() + t;
      for (int32_t x = 0; x < w; ++x) out[x] += kt * p[x];
    }
  }
  FloatPlane out(w, h);
  for (int32_t y = 0; y < h; ++y) {
    float* o = out.Row(y);
    // Taps are added from -r upwards; another order could round differently and break equality
    // with the vector kernel.
    for (int32_t t = -r; t <= r; ++t) {
      const float kt = k[size_t(t + r)];
      const float* p = rows.Row(std::clamp(y + t, 0, h - 1));
      for (int32_t x = 0; x < w; ++x) o[x] += kt * p[x];
    }
  }
  return out;
}

FloatPlane FloatPlaneOf(const uint8_t* bytes, int32_t width, int32_t height) {
  FloatPlane out(width, height);
  for (size_t i = 0; i < out.values.size(); ++i) out.values[i] = float(bytes[i]);
  return out;
}

double StepResponse(double sigma) {
  const std::vector<float> k = GaussianKernel(sigma);
  const int32_t r = int32_t(k.size() / 2);
  // Smoothed unit step (0 left of x = 0, 1 from it) and its central differences.
  auto smoothed = [&](int32_t x) {
    double s = 0;
    // The test keeps taps with t <= x, so this is the running sum of the kernel up to x.
    for (int32_t t = -r; t <= r; ++t) s += (x - t >= 0 ? 1.0 : 0.0) * k[size_t(t + r)];
    return s;
  };
  double best = 0;
  // Beyond this range both samples lie on the same flat side and differ by 0. For sigma 0 the best
  // is (1 - 0) / 2 = 0.5.
  for (int32_t x = -r - 2; x <= r + 2; ++x) best = std::max(best, (smoothed(x + 1) - smoothed(x - 1)) / 2);
  return best;
}

double NoiseResponse(double sigma) {
  const std::vector<float> k = GaussianKernel(sigma);
  const int32_t r = int32_t(k.size() / 2);
  // Derivative taps (g(i - 1) - g(i + 1)) / 2 across, g along.
  double across = 0, along = 0;
  // The difference reaches one tap past each end of the kernel, hence the wider range.
  for (int32_t i = -r - 1; i <= r + 1; ++i) {
    auto g = [&](int32_t j) { return j < -r || j > r ? 0.0 : double(k[size_t(j + r)]); };
    const double d = (g(i - 1) - g(i + 1)) / 2;
    across += d * d;
    along += g(i) * g(i);
  }
  // For independent noise the variance is the sum of squared weights, which factors into across
  // times along. For sigma 0: sqrt(0.5 * 1) / 0.5, about 1.41.
  return std::sqrt(across * along) / StepResponse(sigma);
}

}  // namespace boundary
