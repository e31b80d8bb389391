// The two values of the curve fitter that live for the whole process. They
// are unlocked: calls of FitCurve must not overlap (entry/process_state.h
// lists all that outlives a call).
#ifndef MORVEND_FITTING_FIT_PROCESS_STATE_H
#define MORVEND_FITTING_FIT_PROCESS_STATE_H

#include <cstdint>

namespace morvend {

constexpr int32_t kFirstSpanCapacity = 50;
constexpr double kFitEpsilon = 1e-7;

// Largest span (interior points) the span workspace is sized for. Starts at
// kFirstSpanCapacity and only grows, so later calls start with the larger
// arrays.
extern int32_t SpanCapacity;

// Tolerance of the equality and zero tests of fitting and corner detection;
// set to kFitEpsilon by every FitCurve.
extern double FitEpsilon;

}  // namespace morvend

#endif
