// The chosen region as the route reads it: its pixels are the ones holding
// its label in the label image of the last attempt, and only the order in
// which growth took the few pixels around the first anchor is kept. The
// route needs nothing more, so the region's pixel list (16 bytes a pixel,
// read twice) is made only on demand (RegionPoints).
#ifndef MORVEND_CONTOUR_CHOSEN_REGION_H
#define MORVEND_CONTOUR_CHOSEN_REGION_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "entry/byte_image.h"
#include "morvend.h"

namespace morvend {

// The side of the block of pixels around the first anchor whose growth
// order is kept: pixels x - 2 ... x + 2 around the anchor's pixel x, all
// that can have a corner within reach of the anchor.
constexpr int32_t kGrowthOrderSide = 5;
constexpr size_t kNotInRegion = std::numeric_limits<size_t>::max();

struct ChosenRegion {
  ByteImage labels;  // a view; the pixels of the region hold `label`
  uint8_t label = 0;
  IntPoint seed{0, 0};
  IntRect bounds{0, 0, 0, 0};       // where growth may go: the ROI
  int32_t minX = 0, minY = 0;       // the box of the region's pixels
  int32_t maxX = -1, maxY = -1;
  size_t pixelCount = 0;
  // Pixel (orderOrigin.x + i, orderOrigin.y + j) was the growth's pixel
  // number order[j][i], or kNotInRegion.
  IntPoint orderOrigin{0, 0};
  size_t order[kGrowthOrderSide][kGrowthOrderSide];

  bool Exists() const { return labels.Exists() && pixelCount != 0; }
};

// The region's pixels in the order its growth took them (ROI coordinates):
// the contour points of the list that GrowRegion makes.
std::vector<Point2d> RegionPoints(const ChosenRegion& region);

}  // namespace morvend

#endif
