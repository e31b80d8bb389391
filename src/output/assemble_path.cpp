#include "output/assemble_path.h"

namespace morvend {

void AssemblePath(SmearContext& /*context*/, const std::vector<Point2d>& fitted,
                  bool /*mergeFlag*/, std::vector<Point2d>& assembled) {
  assembled = fitted;
}

}  // namespace morvend
