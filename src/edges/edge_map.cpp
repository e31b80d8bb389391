#include "edges/edge_map.h"

namespace morvend {

int32_t BuildEdgeMap(SmearContext& /*context*/) { return 0; }

}  // namespace morvend
