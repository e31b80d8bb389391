// One element of the corner list that cuts the point chain into spans.
#ifndef MORVEND_FITTING_CORNER_H
#define MORVEND_FITTING_CORNER_H

#include <cstddef>
#include <cstdint>

#include "morvend.h"

namespace morvend {

struct Corner {
  int32_t index = 0;   // position in the input chain
  Point2d position{};  // where the curve passes; refined for interior corners
};

}  // namespace morvend

#endif
