// From the gradient to the edge map: non-maximum suppression, hysteresis,
// short-chain removal and thinning.
#ifndef ZEMBOR_EDGE_TRACING_H
#define ZEMBOR_EDGE_TRACING_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "gradient_field.h"
#include "sse2_lanes.h"

namespace zembor {

// Pixel classes while tracing.
enum : uint8_t { kNone = 0, kWeak = 1, kStrong = 2, kEdge = 3, kDropped = 4 };

// Index of the next byte of `bytes` from `i` on that has a bit of `bits`
// (or `end`), stepping sixteen bytes at a time: most pixels are no edge.
inline size_t NextWith(const uint8_t* bytes, size_t i, size_t end, uint8_t bits) {
  const __m128i spread = _mm_set1_epi8(char(bits)), zero = _mm_setzero_si128();
  for (; i + 16 <= end; i += 16) {
    const __m128i v = LoadLanes(bytes + i);
    const uint32_t misses = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, spread), zero)));
    if (misses != 0xFFFF) return i + size_t(__builtin_ctz(~misses));
  }
  while (i < end && (bytes[i] & bits) == 0) ++i;
  return i;
}

// Classes the pixels of one inner row y (1 ... height - 2) from the gradient
// rows y - 1, y and y + 1: ridge pixels of the gradient (larger than the
// neighbour before them along the gradient, at least the one after) weak
// when their squared magnitude is at least `low2`, strong when at least
// `high2`; everything else kNone. `classes` is that row.
void ClassifyRow(const GradientRow& above, const GradientRow& row, const GradientRow& below,
                 int32_t width, int64_t low2, int64_t high2, uint8_t* classes);

// Marks kEdge every weak or strong pixel 8-connected to a strong one, drops
// the connected sets with fewer than `minimumChainLength` pixels, and
// leaves every other pixel kNone.
void TraceHysteresis(int32_t width, int32_t height, int32_t minimumChainLength,
                     std::vector<uint8_t>& classes);

// Removes (kDropped) edge pixels the edges do not need: the corners of staircase steps
// and single-pixel bumps, whose neighbours stay connected without them. The
// edges stay 8-connected and become one pixel wide.
void ThinEdges(int32_t width, int32_t height, std::vector<uint8_t>& classes);

}  // namespace zembor

#endif
