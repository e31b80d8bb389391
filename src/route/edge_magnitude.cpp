#include "route/edge_magnitude.h"

#include "zembor_edge.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace morvend {
namespace {

// The square root of a^2 + b^2 in float32, truncated and clamped.
uint8_t IntegerRootMagnitude(uint32_t squaredLength) {
  const auto root = int32_t(std::sqrt(float(squaredLength)));
  return uint8_t(root < 255 ? root : 255);
}

// The magnitude depends only on the two bytes, so the fourth roots are taken
// once for all 65536 pairs instead of once per pixel. A constant table, not
// state: every call sees the same values. It also records whether the
// fourth root agrees with the plain square root for every pair; the float
// error (a few units in 1e7) stays far below the distance from an integer
// root except at perfect squares, and there it depends on the platform's pow.
struct MagnitudeTable {
  uint8_t value[256][256];
  bool isIntegerRoot = true;
  MagnitudeTable() {
    for (int32_t a = 0; a < 256; ++a) {
      for (int32_t b = 0; b < 256; ++b) {
        value[a][b] = PixelMagnitude(uint8_t(a), uint8_t(b));
        isIntegerRoot = isIntegerRoot && value[a][b] == IntegerRootMagnitude(uint32_t(a * a + b * b));
      }
    }
  }
};

const MagnitudeTable& Magnitudes() {
  static const MagnitudeTable table;
  return table;
}

// The largest table value over a row.
uint8_t LargestInRow(const MagnitudeTable& table, const uint8_t* a, const uint8_t* b, int32_t width) {
  uint8_t top = 0;
  for (int32_t x = 0; x < width; ++x) {
    const uint8_t m = table.value[a[x]][b[x]];
    top = m > top ? m : top;
  }
  return top;
}

// The largest a^2 + b^2 of a row, saturated at 65535. a^2 fits 16 bits; a
// saturated sum is at least 255^2, whose root the magnitude clamps to 255
// in any case.
uint32_t LargestSquaredLengthInRow(const uint8_t* a, const uint8_t* b, int32_t width) {
  uint32_t top = 0;
  int32_t x = 0;
#if defined(__SSE2__)
  // Sixteen pixels a step; unsigned 16-bit maxima through the signed ones,
  // offset by 0x8000.
  const __m128i zero = _mm_setzero_si128(), offset = _mm_set1_epi16(int16_t(0x8000));
  __m128i lanes = offset;  // 0 offset
  for (; x + 16 <= width; x += 16) {
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x));
    const __m128i aLow = _mm_unpacklo_epi8(va, zero), aHigh = _mm_unpackhi_epi8(va, zero);
    const __m128i bLow = _mm_unpacklo_epi8(vb, zero), bHigh = _mm_unpackhi_epi8(vb, zero);
    const __m128i low = _mm_adds_epu16(_mm_mullo_epi16(aLow, aLow), _mm_mullo_epi16(bLow, bLow));
    const __m128i high = _mm_adds_epu16(_mm_mullo_epi16(aHigh, aHigh), _mm_mullo_epi16(bHigh, bHigh));
    lanes = _mm_max_epi16(lanes, _mm_xor_si128(low, offset));
    lanes = _mm_max_epi16(lanes, _mm_xor_si128(high, offset));
  }
  alignas(16) uint16_t lane[8];
  _mm_store_si128(reinterpret_cast<__m128i*>(lane), _mm_xor_si128(lanes, offset));
  for (uint16_t l : lane) top = l > top ? l : top;
#endif
  for (; x < width; ++x) {
    const uint32_t sum = uint32_t(a[x]) * a[x] + uint32_t(b[x]) * b[x];
    top = sum > top ? sum : top;
  }
  return top < 65535 ? top : 65535;
}

}  // namespace

uint8_t PixelMagnitude(uint8_t a, uint8_t b) {
  const float p = float(int32_t(a) * a), q = float(int32_t(b) * b);
  const float product = 4.0f * p * q, difference = (p - q) * (p - q);
  const float sum = product + difference;
  float m = std::pow(sum, 0.25f);
  if (!(m < 255.0f)) m = 255.0f;
  return uint8_t(m);
}

MagnitudeRows PixelMagnitudes() { return Magnitudes().value; }

uint8_t LargestMagnitude(const ByteImage& edgeImageA, const ByteImage& edgeImageB, int32_t width,
                         int32_t height) {
  const MagnitudeTable& table = Magnitudes();
  uint8_t largest = 0;
  if (!table.isIntegerRoot) {
    for (int32_t y = 0; y < height; ++y) {
      const uint8_t top = LargestInRow(table, edgeImageA.rows[y], edgeImageB.rows[y], width);
      largest = top > largest ? top : largest;
    }
    return largest;
  }
  // The integer root grows with a^2 + b^2: the largest magnitude is that of
  // the largest sum.
  uint32_t top = 0;
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t row = LargestSquaredLengthInRow(edgeImageA.rows[y], edgeImageB.rows[y], width);
    top = row > top ? row : top;
  }
  return IntegerRootMagnitude(top);
}

float MagnitudeThreshold(uint8_t largestMagnitude) { return float(largestMagnitude) / kStrongCrackRatio; }

}  // namespace morvend
