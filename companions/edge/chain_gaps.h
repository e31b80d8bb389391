// Closing the gaps of one or two pixels that thinning leaves in an edge chain where it
// turns sharply: at the tip of an acute corner the gradient's ridge bends
// faster than non-maximum suppression can follow, and the chain stops a
// pixel or two short of its continuation.
#ifndef ZEMBOR_CHAIN_GAPS_H
#define ZEMBOR_CHAIN_GAPS_H

#include <cstdint>
#include <vector>

namespace zembor {

// At every chain end (a kEdge pixel with exactly one kEdge neighbour), when
// another chain end two or three pixels ahead (Chebyshev distance, not behind
// the end) is not connected to the end within the 7 x 7 block
// around it, sets the pixels on the line between them kEdge. At most one
// gap per end, ends taken in row order, the shortest gap first. Returns the
// number of gaps closed.
int32_t CloseChainGaps(int32_t width, int32_t height, std::vector<uint8_t>& classes);

}  // namespace zembor

#endif
