#include "edges/grid_smoother.h"

#include <algorithm>
#include <cmath>

#include "edges/bilateral_grid.h"

namespace morvend {

bool GridSmoother::Load(uint8_t* const* rows, int32_t width, int32_t height, int32_t channelCount) {
  if (width <= 0 || height <= 0) return false;
  width_ = width;
  height_ = height;
  area_ = width * height;
  channelCount_ = channelCount;
  const size_t planes = size_t(std::max(channelCount, 1));
  input_.assign(planes, std::vector<float>(size_t(area_), 0.0f));
  output_.assign(planes, std::vector<float>(size_t(area_), 0.0f));
  float* plane = input_[0].data();
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) plane[size_t(y) * size_t(width) + size_t(x)] = float(rows[y][x]);
  return true;
}

void GridSmoother::Smooth(float spaceSampling, float rangeSampling) {
  if (channelCount_ != 1) return;
  std::vector<float>& in = input_[0];
  for (float& v : in) v /= 255.0f;

  FloatImage source(width_, height_);
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x) source.At(x, y) = in[size_t(y) * size_t(width_) + size_t(x)];
  FloatImage filtered;
  BilateralFilter(source, spaceSampling, rangeSampling, filtered);

  std::vector<float>& out = output_[0];
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x) {
      const float f = 255.0f * filtered.At(x, y);
      const float r = std::floor(f + 0.5f);
      out[size_t(y) * size_t(width_) + size_t(x)] = r >= 255.0f ? 255.0f : r;
    }
}

void GridSmoother::Store(const ByteImage& destination) const {
  if (!destination.Exists() || output_.empty()) return;
  // The destination is one plane; it receives the first channel.
  const std::vector<float>& out = output_[0];
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x) {
      const float v = std::floor(out[size_t(y) * size_t(width_) + size_t(x)] + 0.5f);
      destination.rows[y][x] = uint8_t(std::min(v, 255.0f));
    }
}

}  // namespace morvend
