// The nearest pixel of every labelled region to one point, inside a window.
#ifndef MORVEND_CONTOUR_NEAREST_PIXELS_H
#define MORVEND_CONTOUR_NEAREST_PIXELS_H

#include <cstdint>

#include "contour/region_lists.h"
#include "entry/byte_image.h"
#include "morvend.h"

namespace morvend {

// `value` rounded to a 32-bit float. On x87 (the 32-bit Windows build) a
// float may otherwise stay in an 80-bit register, and a tie against a stored
// float would then depend on where the compiler spilled it.
inline float RoundedFloat(float value) {
  volatile float stored = value;
  return stored;
}

// Indexed by label. A label without a pixel in the window keeps 1024 and
// (-1, -1).
struct NearestByLabel {
  float distance[kMaxRegionLabel + 1];
  int32_t x[kMaxRegionLabel + 1];
  int32_t y[kMaxRegionLabel + 1];

  RegionRecord Record(int32_t label) const {
    return RegionRecord{label, distance[label], double(x[label]), double(y[label])};
  }
};

// One row-major scan of the window for all labels at once. Per label this
// visits the label's pixels in the same order as a scan of its own would, so
// the results, ties included, are those of one scan per label: the distance
// is a 32-bit float of the square root of the squared distance (itself
// rounded to 32-bit float), and only a strictly smaller one replaces the
// nearest, so the first in scan order wins among equals.
void FindNearestByLabel(const ByteImage& labels, IntRect window, IntPoint point,
                        NearestByLabel& nearest);

}  // namespace morvend

#endif
