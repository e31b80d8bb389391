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
    for (const int32_t dx : {-1, 1}) {
      const int32_t nx = x + dx;
      if (nx < 0 || nx >= w || !chains.At(nx, y + 1) || chains.At(nx, y) || chains.At(x, y + 1)) continue;
      const size_t side = chains.Index(nx, y), below = chains.Index(x, y + 1);
      out.push_back(SquaredLength(responses, side) >= SquaredLength(responses, below) ? side : below);
    }
  });
  return out;
}

}  // namespace

ResponsePlanes StrongAlongChains(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                 int32_t margin) {
  // Squared lengths in integers: trunc(sqrt(n)) >= k exactly when n >= k^2.
  int32_t largestSquared = 0;
  for (size_t i = 0; i < responses.a.values.size(); ++i) largestSquared = std::max(largestSquared, SquaredLength(responses, i));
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
