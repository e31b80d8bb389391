#include "coarse_gradient.h"

#include <algorithm>

#include "adaptive_thresholds.h"
#include "gradient_field.h"
#include "magnitude_codes.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

constexpr int32_t kF = CoarseGradient::kFactor;

// The coarse pixel whose centre lies at or before full-size position p
// (centres at kF * u + (kF - 1) / 2), -1 before the first.
int32_t CoarseBefore(int32_t p) {
  const int32_t twice = 2 * p + 1 - kF;
  return twice >= 0 ? twice / (2 * kF) : -1;
}

// One plane's 4 x 4 block means; blocks past the border repeat its last
// row or column.
void BlockMeans(const uint8_t* plane, int32_t width, int32_t height, const CoarseGradient& coarse,
                std::vector<uint16_t>& sums, uint8_t* out) {
  for (int32_t v = 0; v < coarse.height; ++v) {
    // The four rows' column sums in one pass, each sum stored once.
    const uint8_t* rows[kF];
    for (int32_t j = 0; j < kF; ++j) rows[j] = plane + size_t(std::min(kF * v + j, height - 1)) * size_t(width);
    const uint8_t *r0 = rows[0], *r1 = rows[1], *r2 = rows[2], *r3 = rows[3];
    uint16_t* const column = sums.data();
    for (int32_t x = 0; x < width; ++x) column[x] = uint16_t(r0[x] + r1[x] + r2[x] + r3[x]);
    const auto last = uint16_t(r0[width - 1] + r1[width - 1] + r2[width - 1] + r3[width - 1]);
    for (int32_t x = width; x < kF * coarse.width; ++x) column[x] = last;
    uint8_t* means = out + size_t(v) * size_t(coarse.width);
    // Eight blocks at a time: pairs of columns added by one multiply-add,
    // packed, and the pairs added by another (sums of a block reach 4080).
    const __m128i ones = _mm_set1_epi16(1), round = _mm_set1_epi32(kF * kF / 2);
    auto fourBlocks = [&](const uint16_t* s) {
      const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(LoadLanes(s), ones), _mm_madd_epi16(LoadLanes(s + 8), ones));
      return _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, ones), round), 4);
    };
    static_assert(kF * kF == 16, "the mean is a shift by four");
    int32_t u = 0;
    for (; u + 8 <= coarse.width; u += 8) {
      const uint16_t* s = sums.data() + size_t(kF * u);
      const __m128i eight = _mm_packs_epi32(fourBlocks(s), fourBlocks(s + 16));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(means + u), _mm_packus_epi16(eight, eight));
    }
    for (; u < coarse.width; ++u) {
      const uint16_t* s = sums.data() + size_t(kF * u);
      means[u] = uint8_t((s[0] + s[1] + s[2] + s[3] + kF * kF / 2) / (kF * kF));
    }
  }
}

}  // namespace

CoarseGradient MeasureCoarseGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                                     int32_t height, int32_t radius) {
  static_assert(kF == 4, "BlockMeans adds four columns");
  CoarseGradient coarse;
  coarse.width = (width + kF - 1) / kF;
  coarse.height = (height + kF - 1) / kF;
  const size_t area = size_t(coarse.width) * size_t(coarse.height);
  std::vector<uint8_t> means(size_t(planeCount) * area);
  std::vector<uint8_t*> meanPlanes;
  std::vector<uint16_t> sums(size_t(kF) * size_t(coarse.width));
  for (int32_t c = 0; c < planeCount; ++c) {
    meanPlanes.push_back(means.data() + size_t(c) * area);
    BlockMeans(planes[c], width, height, coarse, sums, meanPlanes.back());
  }
  coarse.codes.resize(area);
  ColourGradient gradient(meanPlanes.data(), planeCount, coarse.width, coarse.height, radius);
  GradientRow row;
  for (int32_t v = 0; v < coarse.height; ++v) {
    gradient.Row(v, row);
    uint16_t* out = coarse.codes.data() + size_t(v) * size_t(coarse.width);
    CodeRow(row.magnitude2.data(), coarse.width, out);
  }
  return coarse;
}

void CoarseRow(const CoarseGradient& coarse, int32_t y, int32_t width, uint16_t cap,
               std::vector<uint16_t>& scratch, uint16_t* out) {
  static_assert(kF == 4, "a coarse column fills four lanes");
  static_assert(CoarseGradient::kGain * kLargestCode < 32768, "caps stay in signed 16-bit lanes");
  const int32_t v0 = std::clamp(CoarseBefore(y), 0, coarse.height - 1);
  const int32_t v1 = std::min(v0 + 1, coarse.height - 1);
  const uint16_t* r0 = coarse.codes.data() + size_t(v0) * size_t(coarse.width);
  const uint16_t* r1 = coarse.codes.data() + size_t(v1) * size_t(coarse.width);
  const int32_t last = coarse.width - 1;
  // Per coarse column the larger of the two rows and the next column, eight
  // at a time while the next column is u + 1. Codes are at most
  // kLargestCode, so a cap above the signed lanes caps nothing.
  scratch.resize(size_t(coarse.width));
  uint16_t* caps = scratch.data();
  const __m128i capV = _mm_set1_epi16(int16_t(std::min<uint16_t>(cap, 0x7FFF)));
  int32_t u = 0;
  for (; u + 8 <= last; u += 8) {
    const __m128i m = _mm_max_epi16(_mm_max_epi16(LoadLanes(r0 + u), LoadLanes(r1 + u)),
                                    _mm_max_epi16(LoadLanes(r0 + u + 1), LoadLanes(r1 + u + 1)));
    const __m128i gained = _mm_add_epi16(_mm_add_epi16(m, m), m);
    static_assert(CoarseGradient::kGain == 3, "the gain is m + m + m");
    _mm_storeu_si128(reinterpret_cast<__m128i*>(caps + u), _mm_min_epi16(gained, capV));
  }
  for (; u <= last; ++u) {
    const int32_t next = std::min(u + 1, last);
    const uint32_t m = std::max({r0[u], r1[u], r0[next], r1[next]});
    caps[u] = uint16_t(std::min<uint32_t>(cap, CoarseGradient::kGain * m));
  }
  // Runs rather than a lookup per pixel: coarse column u is the one at or
  // left of full-size columns 4 u + 2 ... 4 u + 5 (CoarseBefore),
  // the first column also before them and the last one to the end of the
  // row. Four columns spread to sixteen lanes at a time.
  int32_t x = 0;
  for (; x < std::min(width, kF / 2); ++x) out[x] = caps[0];
  u = 0;
  for (; u + 4 <= last && x + 16 <= width; u += 4, x += 16) {
    const __m128i four = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(caps + u));
    const __m128i pairs = _mm_unpacklo_epi16(four, four);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_unpacklo_epi32(pairs, pairs));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x + 8), _mm_unpackhi_epi32(pairs, pairs));
  }
  for (; u < last && x < width; ++u)
    for (const int32_t end = std::min(width, x + kF); x < end; ++x) out[x] = caps[u];
  for (; x < width; ++x) out[x] = caps[last];
}

}  // namespace zembor
