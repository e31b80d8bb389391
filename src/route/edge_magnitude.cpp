#include "route/edge_magnitude.h"

#include "zembor_edge.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvend {
namespace {

// The square root of a^2 + b^2 in float32, truncated and clamped.
uint8_t IntegerRootMagnitude(int32_t a, int32_t b) {
  const auto root = int32_t(std::sqrt(float(a * a + b * b)));
  return uint8_t(root < 255 ? root : 255);
}

// The magnitude depends only on the two bytes, so the fourth roots are taken
// once for all 65536 pairs instead of once per ROI pixel (640,000 for an
// 800x800 ROI). A constant table, not state: every call sees the same values.
// It also records whether the fourth root agrees with the plain square root
// for every pair; the float error (a few units in 1e7) stays far below the
// distance from an integer root except at perfect squares, and there it
// depends on the platform's pow.
struct MagnitudeTable {
  uint8_t value[256][256];
  bool isIntegerRoot = true;
  MagnitudeTable() {
    for (int32_t a = 0; a < 256; ++a) {
      for (int32_t b = 0; b < 256; ++b) {
        value[a][b] = PixelMagnitude(uint8_t(a), uint8_t(b));
        isIntegerRoot = isIntegerRoot && value[a][b] == IntegerRootMagnitude(a, b);
      }
    }
  }
};

const MagnitudeTable& Magnitudes() {
  static const MagnitudeTable table;
  return table;
}

// One row through the table; returns the largest byte written.
uint8_t TableRow(const MagnitudeTable& table, const uint8_t* a, const uint8_t* b, uint8_t* out,
                 int32_t from, int32_t to) {
  uint8_t top = 0;
  for (int32_t x = from; x < to; ++x) {
    const uint8_t m = table.value[a[x]][b[x]];
    out[x] = m;
    top = m > top ? m : top;
  }
  return top;
}

#if defined(__SSE2__)
// Four pixels' a^2 + b^2 as float32, from their 16-bit a and b lanes.
inline __m128 SquaredLength(__m128i a16, __m128i b16, bool high) {
  const __m128i ab = high ? _mm_unpackhi_epi16(a16, b16) : _mm_unpacklo_epi16(a16, b16);
  return _mm_cvtepi32_ps(_mm_madd_epi16(ab, ab));
}

inline __m128i TruncatedRoot(__m128 squared) { return _mm_cvttps_epi32(_mm_sqrt_ps(squared)); }

// Sixteen pixels a step through the square root, which the table has shown
// to give the same bytes. The packs saturate at 255.
uint8_t RootRow(const MagnitudeTable& table, const uint8_t* a, const uint8_t* b, uint8_t* out,
                int32_t width) {
  const __m128i zero = _mm_setzero_si128();
  __m128i top = zero;
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i aLow = _mm_unpacklo_epi8(va, zero), aHigh = _mm_unpackhi_epi8(va, zero);
    const __m128i bLow = _mm_unpacklo_epi8(vb, zero), bHigh = _mm_unpackhi_epi8(vb, zero);
    const __m128i low = _mm_packs_epi32(TruncatedRoot(SquaredLength(aLow, bLow, false)),
                                        TruncatedRoot(SquaredLength(aLow, bLow, true)));
    const __m128i high = _mm_packs_epi32(TruncatedRoot(SquaredLength(aHigh, bHigh, false)),
                                         TruncatedRoot(SquaredLength(aHigh, bHigh, true)));
    const __m128i m = _mm_packus_epi16(low, high);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), m);
    top = _mm_max_epu8(top, m);
  }
  alignas(16) uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), top);
  uint8_t largest = TableRow(table, a, b, out, x, width);
  for (uint8_t lane : lanes) largest = lane > largest ? lane : largest;
  return largest;
}
#endif

}  // namespace

uint8_t PixelMagnitude(uint8_t a, uint8_t b) {
  const float p = float(int32_t(a) * a), q = float(int32_t(b) * b);
  const float product = 4.0f * p * q, difference = (p - q) * (p - q);
  const float sum = product + difference;
  float m = std::pow(sum, 0.25f);
  if (!(m < 255.0f)) m = 255.0f;
  return uint8_t(m);
}

bool EdgeMagnitude(HostAllocator* allocator, const ByteImage& edgeImageA,
                   const ByteImage& edgeImageB, int32_t width, int32_t height,
                   ByteImage& magnitude, uint8_t& largest) {
  largest = 0;
  if (!AllocateImage(allocator, magnitude, width, height)) return false;
  const MagnitudeTable& table = Magnitudes();
  uint8_t top = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* a = edgeImageA.rows[y];
    const uint8_t* b = edgeImageB.rows[y];
    uint8_t* out = magnitude.rows[y];
#if defined(__SSE2__)
    const uint8_t rowTop = table.isIntegerRoot ? RootRow(table, a, b, out, width)
                                               : TableRow(table, a, b, out, 0, width);
#else
    const uint8_t rowTop = TableRow(table, a, b, out, 0, width);
#endif
    top = rowTop > top ? rowTop : top;
  }
  largest = top;
  return true;
}

float MagnitudeThreshold(uint8_t largestMagnitude) { return float(largestMagnitude) / kStrongCrackRatio; }

}  // namespace morvend
