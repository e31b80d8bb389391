#include "output/write_output.h"

namespace morvend {

int32_t WriteOutput(SmearContext& /*context*/, std::vector<Point2d>& assembled,
                    bool /*mergeFlag*/, std::vector<Point2d>& produced) {
  if (assembled.size() < 4 || (assembled.size() - 1) % 3 != 0) return 7;
  produced = assembled;
  return 0;
}

}  // namespace morvend
