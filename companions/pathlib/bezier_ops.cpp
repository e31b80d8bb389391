#include "strevolin.h"

extern "C" MORVEND_EXPORT int32_t SplitBezier(std::vector<Point2d>* /*segment*/, double /*length*/,
                                              int32_t /*mode*/, ResultHolder<Point2d> /*result*/) {
  return 0;
}

extern "C" MORVEND_EXPORT int32_t BezierFixed(std::vector<Point2d>* /*segment*/, Point2d /*anchor*/,
                                              Point2d /*handle*/, int32_t /*smooth*/,
                                              double /*number*/, ResultHolder<Point2d> /*result*/) {
  return 0;
}

extern "C" MORVEND_EXPORT int32_t BezierSmoothLink2(std::vector<Point2d>* /*first*/,
                                                    std::vector<Point2d>* /*last*/,
                                                    double /*tension*/,
                                                    ResultHolder<Point2d> /*result*/) {
  return 0;
}
