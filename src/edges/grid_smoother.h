// Smooths a grey image with the bilateral grid: bytes in, bytes out. The
// planes come from the library's own heap and live as long as the object.
#ifndef MORVEND_EDGES_GRID_SMOOTHER_H
#define MORVEND_EDGES_GRID_SMOOTHER_H

#include <cstdint>
#include <vector>

#include "entry/byte_image.h"

namespace morvend {

constexpr float kSpaceSampling = 1.5f;  // image pixels per grid cell along x and y
// Intensity units per grid cell along z. The smoother works on intensities
// 0 ... 1, so every pixel falls into one range cell: the grid does not tell
// edges apart by intensity, and the smoother is a plain spatial blur.
constexpr float kRangeSampling = 200.0f;

// The two planes are the working memory kept between calls
// (working_memory.h): taken by Load, given back when the smoother goes.
class GridSmoother {
 public:
  GridSmoother() = default;
  ~GridSmoother();
  GridSmoother(const GridSmoother&) = delete;
  GridSmoother& operator=(const GridSmoother&) = delete;

  // Records the sizes, takes an input and an output plane and converts the
  // grey image (`rows`, `height` rows of `width` bytes) to floats 0 ... 255,
  // kept as the intensities 0 ... 1 that Smooth filters (each float over
  // 255), in column order. False when width or height is not positive.
  bool Load(uint8_t* const* rows, int32_t width, int32_t height);
  // Fills the output plane with the filtered intensities; nothing before
  // Load.
  void Smooth(float spaceSampling, float rangeSampling);
  // Writes the output as grey levels (255 times each intensity, rounded
  // half up and capped at 255) into `destination` (`height` rows of
  // `width` bytes); a null image is ignored.
  void Store(const ByteImage& destination) const;

 private:
  using Plane = std::vector<float>;
  void GiveBackPlanes();

  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t area_ = 0;
  bool loaded_ = false;
  bool smoothed_ = false;  // the output plane holds Smooth's intensities
  Plane input_;   // the intensities, column order
  Plane output_;  // column order once smoothed
};

}  // namespace morvend

#endif
