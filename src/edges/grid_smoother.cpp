#include "edges/grid_smoother.h"

#include <algorithm>
#include <cmath>

#include "edges/bilateral_grid.h"

namespace morvend {
namespace {

// floor(f + 0.5) without a library call: truncation is the floor for the
// non-negative values the filter yields.
inline float RoundHalfUp(float f) {
  const float g = f + 0.5f;
  return g >= 0.0f && g < 2147483648.0f ? float(int32_t(g)) : std::floor(g);
}

// Copies between row order (pixel (x, y) at y * width + x) and the column
// order of FloatImage in tiles, so that neither side is walked with a
// stride of a whole plane.
constexpr int32_t kTile = 32;

template <typename Visit>
void ForEachInTiles(int32_t width, int32_t height, Visit visit) {
  for (int32_t x0 = 0; x0 < width; x0 += kTile)
    for (int32_t y0 = 0; y0 < height; y0 += kTile)
      for (int32_t x = x0; x < std::min(x0 + kTile, width); ++x)
        for (int32_t y = y0; y < std::min(y0 + kTile, height); ++y) visit(x, y);
}

}  // namespace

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

  const size_t w = size_t(width_);
  FloatImage source(width_, height_);
  ForEachInTiles(width_, height_, [&](int32_t x, int32_t y) { source.At(x, y) = in[size_t(y) * w + size_t(x)]; });
  FloatImage filtered;
  BilateralFilter(source, spaceSampling, rangeSampling, filtered);

  std::vector<float>& out = output_[0];
  ForEachInTiles(width_, height_, [&](int32_t x, int32_t y) {
    const float r = RoundHalfUp(255.0f * filtered.At(x, y));
    out[size_t(y) * w + size_t(x)] = r >= 255.0f ? 255.0f : r;
  });
}

void GridSmoother::Store(const ByteImage& destination) const {
  if (!destination.Exists() || output_.empty()) return;
  // The destination is one plane; it receives the first channel.
  const std::vector<float>& out = output_[0];
  for (int32_t y = 0; y < height_; ++y)
    for (int32_t x = 0; x < width_; ++x) {
      const float v = RoundHalfUp(out[size_t(y) * size_t(width_) + size_t(x)]);
      destination.rows[y][x] = uint8_t(std::min(v, 255.0f));
    }
}

}  // namespace morvend
