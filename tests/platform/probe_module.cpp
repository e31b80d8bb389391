// ProbeModule.dll: a module built like Morvend.dll (the platform layer and
// the OpenMP runtime linked in) that reports what the platform layer sees
// from inside a loaded module.
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "morvend.h"
#include "platform/module_services.h"

namespace {
void AddressInThisModule() {}

[[gnu::noinline]] void Throw(int32_t value) {
  if (value > 0) throw std::runtime_error("probe");
}
}  // namespace

extern "C" {

// The module's own file name into `out` (terminated), in the platform's
// path characters; its length, or -1 when it is unknown or does not fit.
MORVEND_EXPORT int32_t ProbeOwnFileName(morvend::platform::PathChar* out, int32_t size) {
  const morvend::platform::NativePath name = morvend::platform::ModuleFileName(
      "ProbeModule.dll", reinterpret_cast<const void*>(&AddressInThisModule));
  if (name.empty() || int64_t(name.size()) >= size) return -1;
  std::copy(name.c_str(), name.c_str() + name.size() + 1, out);
  return int32_t(name.size());
}

// 0 + 1 + ... + (n - 1), summed by a team of threads that stay parked in
// the runtime after the loop.
MORVEND_EXPORT int64_t ProbeParallelSum(int32_t n) {
  int64_t sum = 0;
#pragma omp parallel for schedule(static) reduction(+ : sum)
  for (int32_t i = 0; i < n; ++i) sum += i;
  return sum;
}

// The team size of a parallel region.
MORVEND_EXPORT int32_t ProbeTeamSize() {
  int32_t size = 0;
#pragma omp parallel
  {
#pragma omp single
    size = omp_get_num_threads();
  }
  return size;
}

// Exceptions raised and caught inside the module (the unwinder is linked
// in): 1 when both the module's own error and the standard library's
// out-of-range error for `index` (3 or more) were caught.
MORVEND_EXPORT int32_t ProbeCatchesItsOwnExceptions(int32_t index) {
  int32_t caught = 0;
  try {
    Throw(1);
  } catch (const std::runtime_error&) {
    ++caught;
  }
  try {
    const std::vector<int32_t> three(3);
    caught += three.at(size_t(index));
  } catch (const std::out_of_range&) {
    ++caught;
  }
  return caught == 2 ? 1 : 0;
}
}
