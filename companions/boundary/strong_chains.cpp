#include "strong_chains.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>
#include <vector>

#include "kernels.h"
#include "sse2_lanes.h"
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
// FourConnectedChainsScalar is the definition, a chain pixel at a time.
class FourConnected {
 public:
  FourConnected(const BytePlane& chains, const ResponsePlanes& responses) : chains_(chains), responses_(responses) {
    // Room for chains over a quarter of the plane: reserved, not written,
    // so that the list seldom grows (and copies itself) as it is made.
    out_.reserve(chains.values.size() / 4);
  }
  PlaneVector<size_t> Take() { return std::move(out_); }

  void Push(size_t i) { out_.push_back(i); }
  // Chain pixel (x, y) at index i, and its corners.
  void Pixel(int32_t x, int32_t y, size_t i) {
    Push(i);
    if (y + 1 >= chains_.height) return;
    const uint8_t *row = chains_.Row(y), *below = chains_.Row(y + 1);
    if (below[x]) return;  // joined along the lattice below
    for (const int32_t dx : {-1, 1}) {
      const int32_t nx = x + dx;
      if (nx < 0 || nx >= chains_.width || !below[nx] || row[nx]) continue;
      Corner(i, i + size_t(ptrdiff_t(dx)));
    }
  }
  // The corner of chain pixel i's step to the side `side` is on: that pixel
  // or the one below i.
  void Corner(size_t i, size_t side) {
    const size_t under = i + size_t(chains_.width);
    out_.push_back(SquaredLength(responses_, side) >= SquaredLength(responses_, under) ? side : under);
  }

 private:
  const BytePlane& chains_;
  const ResponsePlanes& responses_;
  PlaneVector<size_t> out_;
};

PlaneVector<size_t> FourConnectedChainsScalar(const BytePlane& chains, const ResponsePlanes& responses) {
  FourConnected list(chains, responses);
  ForEachSetScalar(chains, [&](int32_t x, int32_t y, size_t i) { list.Pixel(x, y, i); });
  return list.Take();
}

#if BOUNDARY_VECTOR_KERNELS
// The same sixteen pixels a step away from the plane's border and last row:
// which of them are set, and which step diagonally down to the left or the
// right, as masks from the row's bytes and the row's below; each set pixel
// listed with its corners from the masks.
PlaneVector<size_t> FourConnectedChainsSse2(const BytePlane& chains, const ResponsePlanes& responses) {
  const int32_t w = chains.width, h = chains.height;
  FourConnected list(chains, responses);
  const __m128i zero = _mm_setzero_si128();
  auto set = [&](const uint8_t* p) {
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), zero))) ^
           0xffffu;
  };
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = chains.Row(y);
    const size_t first = chains.Index(0, y);
    int32_t x = 0;
    if (y + 1 < h) {
      const uint8_t* below = chains.Row(y + 1);
      if (w > 0 && row[0]) list.Pixel(0, y, first);
      for (x = 1; x + 17 <= w; x += 16) {
        const uint32_t on = set(row + x);
        if (on == 0) continue;
        const uint32_t open = on & ~set(below + x);
        const uint32_t left = open & set(below + x - 1) & ~set(row + x - 1);
        const uint32_t right = open & set(below + x + 1) & ~set(row + x + 1);
        for (uint32_t bits = on; bits != 0; bits &= bits - 1) {
          const int32_t j = std::countr_zero(bits);
          const size_t i = first + size_t(x + j);
          list.Push(i);
          if (left >> j & 1u) list.Corner(i, i - 1);
          if (right >> j & 1u) list.Corner(i, i + 1);
        }
      }
    }
    for (; x < w; ++x)
      if (row[x]) list.Pixel(x, y, first + size_t(x));
  }
  return list.Take();
}
#endif

// The planes a lift reads and writes, and the level it lifts to.
struct Lift {
  uint8_t* a;
  uint8_t* b;
  const float* gx;
  const float* gy;
  int32_t strong;
};

// Pixel i raised to the strong level, its direction kept, unless it reads
// strong already.
void LiftPixel(const Lift& lift, size_t i) {
  if (int32_t(lift.a[i]) * lift.a[i] + int32_t(lift.b[i]) * lift.b[i] >= lift.strong * lift.strong) return;
  // A is large across horizontal boundaries (the vertical derivative), B
  // across vertical ones; a pixel without a gradient splits evenly. Each
  // part rounded up, the pair is at least `strong` long.
  float shareA = std::fabs(lift.gy[i]), shareB = std::fabs(lift.gx[i]);
  const float length = std::sqrt(shareA * shareA + shareB * shareB);
  if (length > 0)
    shareA /= length, shareB /= length;
  else
    shareA = shareB = std::sqrt(0.5f);
  lift.a[i] = uint8_t(std::min(255.0f, std::ceil(float(lift.strong) * shareA)));
  lift.b[i] = uint8_t(std::min(255.0f, std::ceil(float(lift.strong) * shareB)));
}

void LiftScalar(const Lift& lift, const PlaneVector<size_t>& pixels) {
  for (const size_t i : pixels) LiftPixel(lift, i);
}

#if BOUNDARY_VECTOR_KERNELS
// The same four listed pixels a step, each lane with LiftPixel's arithmetic
// (its square root and divisions are most of the pass). The ceiling is the
// truncation, plus one where that fell short: the parts lie in [0, 256).
// Every lane's test reads the bytes before any lane writes: a pixel listed
// twice in a step is lifted alike in both, as the second lift of it would
// leave it.
void LiftSse2(const Lift& lift, const PlaneVector<size_t>& pixels) {
  using namespace lanes;
  const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), even = _mm_set1_ps(std::sqrt(0.5f)),
               cap = _mm_set1_ps(255.0f), strong = _mm_set1_ps(float(lift.strong));
  const int32_t strongSquared = lift.strong * lift.strong;
  auto ceiling = [&](__m128 v) {
    const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
    return _mm_add_ps(truncated, _mm_and_ps(_mm_cmplt_ps(truncated, v), one));
  };
  size_t n = 0;
  for (; n + 4 <= pixels.size(); n += 4) {
    const size_t* const p = pixels.data() + n;
    bool weak[4];
    for (int32_t j = 0; j < 4; ++j)
      weak[j] = int32_t(lift.a[p[j]]) * lift.a[p[j]] + int32_t(lift.b[p[j]]) * lift.b[p[j]] < strongSquared;
    const __m128 shareA = Abs(_mm_setr_ps(lift.gy[p[0]], lift.gy[p[1]], lift.gy[p[2]], lift.gy[p[3]]));
    const __m128 shareB = Abs(_mm_setr_ps(lift.gx[p[0]], lift.gx[p[1]], lift.gx[p[2]], lift.gx[p[3]]));
    const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(shareA, shareA), _mm_mul_ps(shareB, shareB)));
    const __m128 has = _mm_cmpgt_ps(length, zero), divisor = Select(has, length, one);
    alignas(16) int32_t partA[4], partB[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(partA),
                    _mm_cvttps_epi32(Min(cap, ceiling(_mm_mul_ps(strong, Select(has, _mm_div_ps(shareA, divisor), even))))));
    _mm_store_si128(reinterpret_cast<__m128i*>(partB),
                    _mm_cvttps_epi32(Min(cap, ceiling(_mm_mul_ps(strong, Select(has, _mm_div_ps(shareB, divisor), even))))));
    for (int32_t j = 0; j < 4; ++j)
      if (weak[j]) lift.a[p[j]] = uint8_t(partA[j]), lift.b[p[j]] = uint8_t(partB[j]);
  }
  for (; n < pixels.size(); ++n) LiftPixel(lift, pixels[n]);
}
#endif

// The strong level of `responses`: the least magnitude that reads strong
// beside the planes' largest, plus `margin`.
int32_t StrongLevel(const ResponsePlanes& responses, int32_t margin) {
  // Squared lengths in integers: trunc(sqrt(n)) >= k exactly when n >= k^2.
  const int32_t largestSquared = LargestSquaredLength(responses);
  const int32_t largest = std::min(255, int32_t(std::sqrt(double(largestSquared))));
  return std::min(largest, int32_t(std::ceil(float(largest) / kStrongCrackRatio)) + margin);
}

using Lister = PlaneVector<size_t> (*)(const BytePlane&, const ResponsePlanes&);
using Lifter = void (*)(const Lift&, const PlaneVector<size_t>&);

ResponsePlanes LiftChains(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine, int32_t margin,
                          Lister lister, Lifter lifter) {
  const int32_t strong = StrongLevel(responses, margin);
  if (strong <= 0) return responses;
  // Every corner is chosen from the responses as they came, before any lift.
  const PlaneVector<size_t> pixels = lister(chains, responses);
  lifter({responses.a.values.data(), responses.b.values.data(), fine.gx.values.data(), fine.gy.values.data(), strong},
         pixels);
  return responses;
}

}  // namespace

ResponsePlanes StrongAlongChains(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                 int32_t margin) {
#if BOUNDARY_VECTOR_KERNELS
  return LiftChains(std::move(responses), chains, fine, margin, FourConnectedChainsSse2, LiftSse2);
#else
  return LiftChains(std::move(responses), chains, fine, margin, FourConnectedChainsScalar, LiftScalar);
#endif
}

ResponsePlanes StrongAlongChainsScalar(ResponsePlanes responses, const BytePlane& chains, const Gradient& fine,
                                       int32_t margin) {
  return LiftChains(std::move(responses), chains, fine, margin, FourConnectedChainsScalar, LiftScalar);
}

}  // namespace boundary
