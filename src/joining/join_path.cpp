#include "joining/join_path.h"

namespace morvend {

int32_t JoinExistingPath(SmearContext& /*context*/, std::vector<IntPoint>& joinPoints) {
  joinPoints.clear();
  return 0;
}

}  // namespace morvend
