// What one Alg_Smear call promises its host, checked from the host's side.
#ifndef MORVEND_FUZZ_CALL_CHECKS_H
#define MORVEND_FUZZ_CALL_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::fuzz {

// The host's state just before a call.
struct CallBefore {
  std::vector<Point2d> target;
  std::vector<Point2d> produced;  // what `produced` holds, or will hold once created
  PathVector path;
};

CallBefore Snapshot(const host::HostResult& result, const PathVector& path);

// Empty when the call kept its promises, otherwise the first one it broke:
// a known result code, no host block left over, on failure the holder as it
// was, on success a chain of 3k + 1 points (k >= 1) that is finite when the
// path was, and the path only read (or emptied when it had one node).
std::string CheckCall(int32_t code, const CallBefore& before, const host::HostResult& result,
                      const PathVector& pathAfter, const host::CountingAllocator& allocator,
                      bool pathFinite);

bool AllFinite(const std::vector<Point2d>& points);

}  // namespace morvend::fuzz

#endif
