// What every stage of the pipeline returns: a result code and, when the
// code is kMorvendOk, the stage's value. The driver reads one stage's value
// and hands it to the next; the first code that is not kMorvendOk ends the
// call unchanged.
#ifndef MORVEND_ENTRY_STAGE_RESULT_H
#define MORVEND_ENTRY_STAGE_RESULT_H

#include <cstdint>
#include <utility>

#include "morvend.h"

namespace morvend {

// A stage's failure: one of the MorvendResult codes other than kMorvendOk.
struct StageFailure {
  int32_t code;
};

template <typename T>
struct StageResult {
  int32_t code = kMorvendOk;  // a MorvendResult
  T value{};                  // default-made unless the code is kMorvendOk

  StageResult(T made) : value(std::move(made)) {}
  StageResult(StageFailure failure) : code(failure.code) {}

  explicit operator bool() const { return code == kMorvendOk; }
};

}  // namespace morvend

#endif
