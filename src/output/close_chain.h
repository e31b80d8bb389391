// Closing the path: the chain's end brought onto its start.
#ifndef MORVEND_OUTPUT_CLOSE_CHAIN_H
#define MORVEND_OUTPUT_CLOSE_CHAIN_H

#include <vector>

#include "entry/smear_context.h"

namespace morvend {

// Where the two ends meet at a wide angle (135 degrees or more at the first
// anchor, or an undefined angle) the path library replaces the first and last
// segments by a smooth link; otherwise, when the link fails, or when the chain
// is too short to keep a middle between its first and last segments, the last
// anchor is snapped onto the first. Chains of fewer than four points stay as
// they are.
void CloseChain(const SmearContext& context, std::vector<Point2d>& chain);

}  // namespace morvend

#endif
