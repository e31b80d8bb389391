// Corner detection: two straight arms per chain point, the signed turn
// between them, and the points whose turn is sharp and locally largest.
#ifndef MORVEND_FITTING_CORNER_DETECTOR_H
#define MORVEND_FITTING_CORNER_DETECTOR_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fitting/corner.h"
#include "morvend.h"

namespace morvend {

// Left points towards earlier chain points, right towards later ones. A
// one-point arm keeps its raw offset; longer arms are unit vectors.
struct ArmDirections {
  double leftX = 0.0;
  double leftY = 0.0;
  double rightX = 0.0;
  double rightY = 0.0;
};

struct TurnRecord {
  double turn = 0.0;     // signed, radians in [-pi, pi]; 0 on a straight line
  int32_t leftArm = 0;   // points in the left arm, clipped at corners
  int32_t rightArm = 0;  // points in the right arm, clipped at corners
};

struct CornerDetector {
  int32_t armLimit = 0;                   // most points in one arm: the window
  std::vector<double> offsetX, offsetY;   // the current arm's offsets
  std::vector<int32_t> farOffsets;        // the current arm's offsets that may leave its line
  double armTolerance = 0.0;              // window / 6 pixels
  int32_t suppressionRadius = 0;          // R
  std::vector<ArmDirections> directions;  // one per chain point
  std::vector<TurnRecord> turns;          // one per chain point
};

struct Arm {
  Point2d direction{};
  int32_t length = 0;  // number of points, not counting the centre
};

// Sets armLimit, armTolerance, suppressionRadius and the offset room for a
// chain of `pointCount` points; window >= 1.
void ConfigureCornerDetector(CornerDetector& detector, int32_t window, size_t pointCount);

// The arm of point i towards side -1 (earlier) or +1 (later); both
// neighbours must exist.
Arm MeasureArm(CornerDetector& detector, const std::vector<Point2d>& chain, int32_t i, int32_t side);

// Unit direction of the best line through the centre for offsets with the
// given sums (S1 = sum dx^2-dy^2, S2 = sum 2dxdy, sx, sy), turned along the
// arm; false when the sums single out none.
bool PrincipalDirection(double s1, double s2, double sx, double sy, Point2d& direction);

bool IsCorner(const CornerDetector& detector, int32_t k);

// Corner list {0}, interior corners, {N-1} with chain positions; leaves the
// turn records (arms clipped to neighbouring corners) and directions behind
// for RefineCorner. Needs window >= 1 and a non-empty chain.
std::vector<Corner> DetectCorners(CornerDetector& detector, const std::vector<Point2d>& chain,
                                  int32_t window);

}  // namespace morvend

#endif
