// Chain ends sixteen pixels at a time, for the passes that join chains.
#ifndef ZEMBOR_CHAIN_ENDS_H
#define ZEMBOR_CHAIN_ENDS_H

#include <cstddef>
#include <cstdint>

#include "edge_tracing.h"
#include "sse2_lanes.h"

namespace zembor {

// Which of pixels p ... p + 15 are chain ends: edge pixels with exactly one
// edge neighbour, counted as bytes (an edge byte compares to -1). Most edge
// pixels lie inside chains; counting their neighbours one by one costs more
// than the joining itself. Reads the rows above and below and one byte
// either side of the sixteen.
inline uint32_t ChainEnds(const uint8_t* p, ptrdiff_t w) {
  const __m128i edge = _mm_set1_epi8(char(kEdge));
  auto is = [&](const uint8_t* q) { return _mm_cmpeq_epi8(LoadLanes(q), edge); };
  __m128i sum = _mm_add_epi8(is(p - 1), is(p + 1));
  for (const uint8_t* q : {p - w, p + w}) sum = _mm_add_epi8(sum, _mm_add_epi8(_mm_add_epi8(is(q - 1), is(q)), is(q + 1)));
  const __m128i single = _mm_cmpeq_epi8(sum, _mm_set1_epi8(-1));
  return uint32_t(_mm_movemask_epi8(_mm_and_si128(single, is(p))));
}

}  // namespace zembor

#endif
