// Small SSE2 helpers shared by the detector's vector loops (SSE2 only: the
// module also targets 32-bit Windows without later extensions).
#ifndef ZEMBOR_SSE2_LANES_H
#define ZEMBOR_SSE2_LANES_H

#include <emmintrin.h>

namespace zembor {

// Bits of `yes` where `mask` is set, of `no` elsewhere. In the xor form
// each of the three operations leaves a dead operand's register: the
// and-not form destroys its mask, which callers often want again, so the
// compiler would copy it first.
inline __m128i Select(__m128i mask, __m128i yes, __m128i no) {
  return _mm_xor_si128(no, _mm_and_si128(_mm_xor_si128(yes, no), mask));
}

inline __m128i AbsLanes(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

template <typename T>
inline __m128i LoadLanes(const T* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace zembor

#endif
