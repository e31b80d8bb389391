// A path library that lacks BezierSmoothLink2, for the missing-export case.
#include "strevolin.h"

extern "C" MORVEND_EXPORT int32_t Strevolin(std::vector<PathNode>*, ResultHolder<IntPoint>) { return -1; }
extern "C" MORVEND_EXPORT int32_t SplitBezier(std::vector<Point2d>*, double, int32_t, ResultHolder<Point2d>) { return 0; }
extern "C" MORVEND_EXPORT int32_t BezierFixed(std::vector<Point2d>*, Point2d, Point2d, int32_t, double, ResultHolder<Point2d>) { return 0; }
