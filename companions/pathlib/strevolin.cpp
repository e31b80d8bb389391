#include "strevolin.h"

extern "C" MORVEND_EXPORT int32_t Strevolin(std::vector<PathNode>* /*nodes*/,
                                            ResultHolder<IntPoint> /*result*/) {
  return -1;  // no rasteriser yet
}
