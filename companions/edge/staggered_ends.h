// Joining the two ends of a chain that breaks where its ridge steps sideways:
// along a nearly straight outline under noise the gradient's ridge may jump
// two rows (or columns) at once, and thinning leaves two chain ends side by
// side, each pointing past the other. The route can then only reach the far
// side of the break the long way round the object.
#ifndef ZEMBOR_STAGGERED_ENDS_H
#define ZEMBOR_STAGGERED_ENDS_H

#include <cstdint>
#include <vector>

namespace zembor {

// At every chain end p (a kEdge pixel with exactly one kEdge neighbour), when
// another chain end q two pixels away (Chebyshev distance) is not connected
// to p within the 5 x 5 block around p, the two ends point exactly against
// each other, and each lies one step past the other, sets a pixel beside
// both kEdge. At most one join per end, ends taken in row
// order, the nearer end first. Returns the number of joins.
int32_t JoinStaggeredEnds(int32_t width, int32_t height, std::vector<uint8_t>& classes);

}  // namespace zembor

#endif
