// Rows y - 1, y and y + 1 of each of a few planes, for the vector kernels
// that read a pixel's neighbours above and below in every plane.
#ifndef BOUNDARY_PLANE_ROWS_H
#define BOUNDARY_PLANE_ROWS_H

#include <vector>

#include "plane.h"

namespace boundary {

struct PlaneRows {
  std::vector<const float*> up, row, down;
  explicit PlaneRows(size_t planes) : up(planes), row(planes), down(planes) {}
  // 0 < y < the planes' height - 1.
  void Of(const std::vector<FloatPlane>& planes, int32_t y) {
    for (size_t c = 0; c < planes.size(); ++c)
      up[c] = planes[c].Row(y - 1), row[c] = planes[c].Row(y), down[c] = planes[c].Row(y + 1);
  }
};

}  // namespace boundary

#endif
