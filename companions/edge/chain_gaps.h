// Closing the one-pixel gaps that thinning leaves in an edge chain where it
// turns sharply: at the tip of an acute corner the gradient's ridge bends
// faster than non-maximum suppression can follow, and the chain stops a
// pixel short of its continuation.
#ifndef ZEMBOR_CHAIN_GAPS_H
#define ZEMBOR_CHAIN_GAPS_H

#include <cstdint>
#include <vector>

namespace zembor {

// At every chain end (a kEdge pixel with exactly one kEdge neighbour), when
// an edge pixel two pixels ahead (Chebyshev distance 2, not behind the end's
// direction) is not connected to the end within the 5 x 5 block around it,
// sets the pixel between them kEdge. At most one gap per end, ends taken in
// row order, the nearest candidate first. Returns the number of pixels set.
int32_t CloseChainGaps(int32_t width, int32_t height, std::vector<uint8_t>& classes);

}  // namespace zembor

#endif
