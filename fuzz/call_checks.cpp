/*
 * Judges one call by comparing the host's state before and after it. Snapshot copies the target,
 * the produced vector and the path; CheckCall sets that copy against the state after the call and
 * returns at the first mismatch, so its later tests can rely on earlier ones, such as the produced
 * vector being non-null.
 */
#include "call_checks.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace morvend::fuzz {
namespace {

// Bit for bit, so that a NaN equals itself and -0 differs from 0.
bool Same(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }
bool Same(Point2d a, Point2d b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool Same(const PathNode& a, const PathNode& b) {
  return Same(a.inHandle, b.inHandle) && Same(a.anchor, b.anchor) &&
         Same(a.outHandle, b.outHandle) && a.nodeFlag == b.nodeFlag;
}
template <typename T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  // Sizes are compared first, since this form of std::equal would read past the end of a shorter
  // `b`.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](const T& x, const T& y) { return Same(x, y); });
}

bool KnownCode(int32_t code) {
  switch (code) {
    case kMorvendOk:
    case kMorvendAllocatorRefused:
    case kMorvendDetectorFailed:
    case kMorvendNoContour:
    case kMorvendEmptyWindow:
    case kMorvendNoRoute:
    case kMorvendFailure:
      return true;
    default:
      return false;
  }
}

}  // namespace

CallBefore Snapshot(const host::HostResult& result, const PathVector& path) {
  const ResultHolder<Point2d>& holder = result.holder;
  // With nothing produced yet, the target's copy is the expectation: a failed call that creates
  // the vector must leave it equal to the chain.
  return CallBefore{result.chain, holder.produced ? *holder.produced : result.chain, path};
}

bool AllFinite(const std::vector<Point2d>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](Point2d p) { return std::isfinite(p.x) && std::isfinite(p.y); });
}

std::string CheckCall(int32_t code, const CallBefore& before, const host::HostResult& result,
                      const PathVector& pathAfter, const host::CountingAllocator& allocator,
                      bool pathFinite) {
  if (!KnownCode(code)) return "unknown result code " + std::to_string(code);
  if (std::string leak = allocator.LeakReport(); !leak.empty()) return "host blocks: " + leak;
  if (!Same(result.chain, before.target)) return "the call wrote the host's target vector";
  if (result.holder.produced == nullptr) return "no produced vector after the call";
  const std::vector<Point2d>& produced = *result.holder.produced;

  // A path of one node must come back empty, a longer one unchanged down to the bits.
  const PathVector& expectedPath = before.path.size() < 2 ? PathVector{} : before.path;
  if (!Same(pathAfter, expectedPath)) return "the path was changed beyond emptying a short one";

  if (code != kMorvendOk) {
    if (!Same(produced, before.produced)) return "a failed call changed the produced vector";
    return {};
  }
  // Sizes 4, 7 and 10 pass; 6 fails on the remainder, and 1 needs the first test, as 1 % 3 is 1
  // too.
  if (produced.size() < 4 || produced.size() % 3 != 1)
    return "a chain of " + std::to_string(produced.size()) + " points";
  if (pathFinite && !AllFinite(produced)) return "a chain point is not finite";
  return {};
}

}  // namespace morvend::fuzz
