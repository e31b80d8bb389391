// Corner refinement: a detected corner moves towards the intersection of its
// two arm lines, by a bounded distance, with a rule for axis-aligned tips.
#ifndef MORVEND_FITTING_CORNER_REFINE_H
#define MORVEND_FITTING_CORNER_REFINE_H

#include <cstdint>
#include <vector>

#include "fitting/corner.h"
#include "fitting/corner_detector.h"
#include "morvend.h"

namespace morvend {

struct ArmLine {  // a*x + b*y + c = 0
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
};

// The line of the corner point k and its (clipped) arm on side -1 or +1.
ArmLine FitArmLine(const CornerDetector& detector, const std::vector<Point2d>& chain, int32_t k,
                   int32_t side);

// For a corner in a vertical or horizontal run of three samples: true with
// the position in `candidate` when the rule decides it.
bool SpikeRule(const CornerDetector& detector, const std::vector<Point2d>& chain, int32_t k,
               Point2d& candidate);

// Sets the position of an interior corner after DetectCorners.
void RefineCorner(const CornerDetector& detector, const std::vector<Point2d>& chain, Corner& corner);

}  // namespace morvend

#endif
