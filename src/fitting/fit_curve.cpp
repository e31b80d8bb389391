#include "fitting/fit_curve.h"

namespace morvend {

bool FitCurve(const std::vector<Point2d>& /*points*/, std::vector<Point2d>& /*output*/,
              uint8_t /*singlePiece*/, double /*tolerance*/, int32_t /*window*/) {
  return true;
}

}  // namespace morvend
