#include "strong_chains.h"

#include <algorithm>
#include <cmath>

#include "zembor_edge.h"

namespace boundary {
namespace {

// The chain pixels and, for every diagonal step between two of them that no
// third joins along the lattice, the corner pixel with the larger response:
// a path along cracks needs a 4-connected run of strong pixels.
BytePlane FourConnectedChains(const BytePlane& chains, const ResponsePlanes& responses) {
  const int32_t w = chains.width, h = chains.height;
  BytePlane out = chains;
  for (int32_t y = 0; y + 1 < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (!chains.At(x, y)) continue;
      for (const int32_t dx : {-1, 1}) {
        const int32_t nx = x + dx;
        if (nx < 0 || nx >= w || !chains.At(nx, y + 1)) continue;
        if (chains.At(nx, y) || chains.At(x, y + 1)) continue;
        const int32_t side = PathMagnitude(responses.a.At(nx, y), responses.b.At(nx, y));
        const int32_t below = PathMagnitude(responses.a.At(x, y + 1), responses.b.At(x, y + 1));
        if (side >= below)
          out.At(nx, y) = 1;
        else
          out.At(x, y + 1) = 1;
      }
    }
  return out;
}

}  // namespace

int32_t PathMagnitude(uint8_t a, uint8_t b) {
  const double m = std::sqrt(double(a) * a + double(b) * b);
  return int32_t(std::min(255.0, m));
}

ResponsePlanes StrongAlongChains(const ResponsePlanes& responses, const BytePlane& chains, const Gradient& fine,
                                 int32_t margin) {
  // Squared lengths in integers: trunc(sqrt(n)) >= k exactly when n >= k^2.
  int32_t largestSquared = 0;
  for (size_t i = 0; i < responses.a.values.size(); ++i) {
    const int32_t a = responses.a.values[i], b = responses.b.values[i];
    largestSquared = std::max(largestSquared, a * a + b * b);
  }
  const int32_t largest = std::min(255, int32_t(std::sqrt(double(largestSquared))));
  const int32_t strong = std::min(largest, int32_t(std::ceil(float(largest) / kStrongCrackRatio)) + margin);
  ResponsePlanes out = responses;
  if (strong <= 0) return out;
  const BytePlane lifted = FourConnectedChains(chains, responses);
  for (size_t i = 0; i < lifted.values.size(); ++i) {
    const int32_t a0 = out.a.values[i], b0 = out.b.values[i];
    if (!lifted.values[i] || a0 * a0 + b0 * b0 >= strong * strong) continue;
    // A is large across horizontal boundaries (the vertical derivative), B
    // across vertical ones; a pixel without a gradient splits evenly.
    double shareA = std::fabs(fine.gy.values[i]), shareB = std::fabs(fine.gx.values[i]);
    const double length = std::hypot(shareA, shareB);
    if (length > 0)
      shareA /= length, shareB /= length;
    else
      shareA = shareB = std::sqrt(0.5);
    for (double target = strong;; target += 1) {
      const uint8_t a = uint8_t(std::min(255.0, std::ceil(target * shareA)));
      const uint8_t b = uint8_t(std::min(255.0, std::ceil(target * shareB)));
      if (PathMagnitude(a, b) >= strong || target >= 255) {
        out.a.values[i] = a, out.b.values[i] = b;
        break;
      }
    }
  }
  return out;
}

}  // namespace boundary
