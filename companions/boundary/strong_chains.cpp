#include "strong_chains.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "zembor_edge.h"

namespace boundary {
namespace {

int32_t SquaredLength(const ResponsePlanes& r, size_t i) {
  const int32_t a = r.a.values[i], b = r.b.values[i];
  return a * a + b * b;
}

// The largest squared length of the planes' pairs, or any value of at
// least 255^2 once one reaches it (the magnitude is capped at 255 then).
// In blocks, each one a loop the compiler turns into vector code, with a
// look at the cap between them: on a photograph some crack reaches it early.
int32_t LargestSquaredLength(const ResponsePlanes& r) {
  constexpr int32_t kCapped = 255 * 255;
  constexpr size_t kBlock = 4096;
  const uint8_t* const a = r.a.values.data();
  const uint8_t* const b = r.b.values.data();
  const size_t size = r.a.values.size();
  int32_t largest = 0;
  for (size_t begin = 0; begin < size && largest < kCapped; begin += kBlock) {
    const size_t end = std::min(size, begin + kBlock);
    for (size_t i = begin; i < end; ++i) largest = std::max(largest, int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i]);
  }
  return largest;
}

// The chain pixels and, for every diagonal step between two of them that no
// third joins along the lattice, the corner pixel with the larger response:
// a path along cracks needs a 4-connected run of strong pixels. As pixel
// indices, in raster order of the chain pixels they come from.
std::vector<size_t> FourConnectedChains(const BytePlane& chains, const ResponsePlanes& responses) {
  const int32_t w = chains.width, h = chains.height;
  std::vector<size_t> out;
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t i) {
    out.push_back(i);
    if (y + 1 >= h) return;
    const uint8_t *row = chains.Row(y), *below = chains.Row(y + 1);
    if (below[x]) return;  // joined along the lattice below
    for (const int32_t dx : {-1, 1}) {
      const int32_t nx = x + dx;
      if (nx < 0 || nx >= w || !below[nx] || row[nx]) continue;
      const size_t side = i + size_t(ptrdiff_t(dx)), under = i + size_t(w);
      out.push_back(SquaredLength(responses, side) >= SquaredLength(responses, under) ? side : under);
    }
  });
  return out;
}

}  // namespace

ResponsePlanes StrongAlongChains(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                 int32_t margin) {
  // Squared lengths in integers: trunc(sqrt(n)) >= k exactly when n >= k^2.
  const int32_t largestSquared = LargestSquaredLength(responses);
  const int32_t largest = std::min(255, int32_t(std::sqrt(double(largestSquared))));
  const int32_t strong = std::min(largest, int32_t(std::ceil(float(largest) / kStrongCrackRatio)) + margin);
  if (strong <= 0) return responses;
  // Every corner is chosen from the responses as they came, before any lift.
  for (const size_t i : FourConnectedChains(chains, responses)) {
    if (SquaredLength(responses, i) >= strong * strong) continue;
    // A is large across horizontal boundaries (the vertical derivative), B
    // across vertical ones; a pixel without a gradient splits evenly. Each
    // part rounded up, the pair is at least `strong` long.
    float shareA = std::fabs(fine.gy.values[i]), shareB = std::fabs(fine.gx.values[i]);
    const float length = std::sqrt(shareA * shareA + shareB * shareB);
    if (length > 0)
      shareA /= length, shareB /= length;
    else
      shareA = shareB = std::sqrt(0.5f);
    responses.a.values[i] = uint8_t(std::min(255.0f, std::ceil(float(strong) * shareA)));
    responses.b.values[i] = uint8_t(std::min(255.0f, std::ceil(float(strong) * shareB)));
  }
  return responses;
}

}  // namespace boundary
