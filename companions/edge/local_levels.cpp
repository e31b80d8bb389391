#include "local_levels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "adaptive_thresholds.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

constexpr int32_t kB = LocalLevels::kBlock;
// Where a pixel lies between the block centres: the block before it and the
// share of the next one, clamped to the outermost centres.
struct Between {
  int32_t before, after;
  float share;
};

Between Locate(int32_t p, int32_t blocks) {
  const float at = std::clamp((float(p) + 0.5f) / float(kB) - 0.5f, 0.0f, float(blocks - 1));
  const auto before = int32_t(at);
  return {before, std::min(before + 1, blocks - 1), at - float(before)};
}

// A block's codes, kB x kB in row-major order; the lanes past a partial
// block hold kPast, above every code, so that they never count as below.
using BlockCodes = std::array<uint16_t, size_t(kB) * kB>;
constexpr uint16_t kPast = INT16_MAX;
static_assert(kLargestCode < kPast, "codes compare as signed 16-bit lanes");

// The block's codes less `base`, clamped to 0 ... 255, biased by 128 so
// that they compare as signed bytes: sixteen to a vector, twice as many as
// the codes themselves.
using NarrowCodes = std::array<int8_t, size_t(kB) * kB>;

// Per lane minus the count of set compare masks (-1 a lane): four running
// sums so that the adds do not wait on each other, folded at the end.
template <typename Add, typename Mask>
__m128i SumMasks(size_t vectors, Mask mask, Add add) {
  __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
  for (size_t i = 0; i < vectors; i += 4)
    for (size_t k = 0; k < 4; ++k) sums[k] = add(sums[k], mask(i + k));
  return add(add(sums[0], sums[1]), add(sums[2], sums[3]));
}

// How many of the block's codes lie below `bound` (a lane counts at most
// 32, well inside 16 bits).
int32_t CountBelow(const BlockCodes& block, int16_t bound) {
  const __m128i limit = _mm_set1_epi16(bound);
  const __m128i masks = SumMasks(
      block.size() / 8, [&](size_t i) { return _mm_cmplt_epi16(LoadLanes(block.data() + 8 * i), limit); },
      [](__m128i a, __m128i b) { return _mm_add_epi16(a, b); });
  const __m128i count = _mm_sub_epi16(_mm_setzero_si128(), masks);
  __m128i sum = _mm_madd_epi16(count, _mm_set1_epi16(1));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(1, 0, 3, 2)));
  sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(sum);
}

// How many of the narrowed codes lie below `bound` (0 ... 255 before the
// bias; a byte lane counts at most 16).
int32_t CountBelow(const NarrowCodes& narrow, int32_t bound) {
  const __m128i limit = _mm_set1_epi8(int8_t(bound ^ 0x80));
  const __m128i masks = SumMasks(
      narrow.size() / 16, [&](size_t i) { return _mm_cmplt_epi8(LoadLanes(narrow.data() + 16 * i), limit); },
      [](__m128i a, __m128i b) { return _mm_add_epi8(a, b); });
  const __m128i count = _mm_sub_epi8(_mm_setzero_si128(), masks);
  const __m128i sum = _mm_sad_epu8(count, _mm_setzero_si128());
  return _mm_cvtsi128_si32(sum) + _mm_extract_epi16(sum, 4);
}

NarrowCodes Narrow(const BlockCodes& block, int32_t base) {
  NarrowCodes narrow;
  const __m128i from = _mm_set1_epi16(int16_t(base)), bias = _mm_set1_epi8(int8_t(0x80));
  for (size_t i = 0; i < block.size(); i += 16) {
    // Codes below `base` saturate to 0, those past base + 255 to 255.
    const __m128i low = _mm_sub_epi16(LoadLanes(block.data() + i), from);
    const __m128i high = _mm_sub_epi16(LoadLanes(block.data() + i + 8), from);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow.data() + i), _mm_xor_si128(_mm_packus_epi16(low, high), bias));
  }
  return narrow;
}

// The largest of the block's codes (kPast if it is partial).
int32_t LargestCode(const BlockCodes& block) {
  __m128i top = LoadLanes(block.data());
  for (size_t i = 8; i < block.size(); i += 8) top = _mm_max_epi16(top, LoadLanes(block.data() + i));
  top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(1, 0, 3, 2)));
  top = _mm_max_epi16(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
  top = _mm_max_epi16(top, _mm_shufflelo_epi16(top, _MM_SHUFFLE(2, 3, 0, 1)));
  return _mm_cvtsi128_si32(top) & 0xFFFF;
}

// The code of rank `rank` (0 the smallest), as std::nth_element finds it:
// the largest value with at most `rank` codes below it, built a bit at a
// time from the top. Once only the low eight bits are open, the value lies
// in base ... base + 255, and the codes narrowed to bytes keep every count
// while halving the lanes to compare. Thirteen counts cost less than the
// histograms a 5773-code range would need cleared, filled and scanned.
// Bits above the block's largest code would be left clear: quiet blocks
// skip them, most of them straight to the bytes.
uint16_t RankInBlock(const BlockCodes& block, int32_t rank) {
  constexpr int kTopBit = std::bit_width(uint32_t(kLargestCode)) - 1, kNarrowBits = 8;
  const int topBit = std::min(kTopBit, int(std::bit_width(uint32_t(LargestCode(block)))) - 1);
  int32_t value = 0;
  for (int bit = topBit; bit >= kNarrowBits; --bit) {
    const int32_t candidate = value | (1 << bit);
    if (CountBelow(block, int16_t(candidate)) <= rank) value = candidate;
  }
  const NarrowCodes narrow = Narrow(block, value);
  int32_t low = 0;
  for (int bit = kNarrowBits - 1; bit >= 0; --bit) {
    const int32_t candidate = low | (1 << bit);
    if (CountBelow(narrow, candidate) <= rank) low = candidate;
  }
  return uint16_t(value + low);
}

}  // namespace

LocalLevels MeasureLocalLevels(const uint16_t* codes, int32_t width, int32_t height) {
  LocalLevels levels;
  levels.blocksWide = (width + kB - 1) / kB;
  levels.blocksHigh = (height + kB - 1) / kB;
  levels.medians.resize(size_t(levels.blocksWide) * size_t(levels.blocksHigh));
  levels.width = width;
  BlockCodes block{};
  for (int32_t by = 0; by < levels.blocksHigh; ++by) {
    const int32_t y0 = by * kB, y1 = std::min(height, y0 + kB);
    for (int32_t bx = 0; bx < levels.blocksWide; ++bx) {
      const int32_t x0 = bx * kB, x1 = std::min(width, x0 + kB);
      const auto columns = size_t(x1 - x0);
      if (columns < size_t(kB) || y1 - y0 < kB) block.fill(kPast);
      for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* row = codes + size_t(y) * size_t(width) + size_t(x0);
        uint16_t* to = block.data() + size_t(y - y0) * kB;
        for (size_t x = 0; x < columns; ++x) to[x] = row[x];
      }
      const auto n = int32_t(columns) * (y1 - y0);
      const uint16_t median = RankInBlock(block, n / 2);
      levels.medians[size_t(by) * size_t(levels.blocksWide) + size_t(bx)] = float(median) / float(kCodeScale);
    }
  }
  return levels;
}

void ScaleRow(const LocalLevels& levels, int32_t y, float least, float gain, float unit,
              std::vector<float>& rowLevels, float* scales) {
  const int32_t bw = levels.blocksWide;
  const Between v = Locate(y, levels.blocksHigh);
  const float* above = levels.medians.data() + size_t(v.before) * size_t(bw);
  const float* below = levels.medians.data() + size_t(v.after) * size_t(bw);
  rowLevels.resize(size_t(bw));
  for (int32_t u = 0; u < bw; ++u) rowLevels[size_t(u)] = above[u] + v.share * (below[u] - above[u]);
  const float* r = rowLevels.data();
  const int32_t width = levels.width;
  auto scale = [&](float level) { return unit * std::max(least, gain * level); };
  // Column x lies (k + 0.5) / kB of the way from the centre of block u to
  // that of block u + 1, k = x - (kB u + kB / 2): the same shares in every
  // span, as Locate gives them. Before the first centre and after the last
  // the outermost level holds.
  constexpr int32_t kHalf = kB / 2;
  const int32_t firstSpan = std::min(width, kHalf);
  for (int32_t x = 0; x < firstSpan; ++x) scales[x] = scale(r[0]);
  int32_t x = firstSpan;
  // Whole spans four columns at a time, with the scalar operations in the
  // same order (max as std::max picks: `least` unless the level is above).
  const __m128 leastV = _mm_set1_ps(least), gainV = _mm_set1_ps(gain), unitV = _mm_set1_ps(unit);
  for (int32_t u = 0; u + 1 < bw && x < width; ++u) {
    const float from = r[u], step = r[u + 1] - r[u];
    if (x + kB <= width) {
      const __m128 fromV = _mm_set1_ps(from), stepV = _mm_set1_ps(step);
      for (int32_t k = 0; k < kB; k += 4, x += 4) {
        const __m128 share = _mm_set_ps(float(k + 3) + 0.5f, float(k + 2) + 0.5f, float(k + 1) + 0.5f, float(k) + 0.5f);
        const __m128 level = _mm_add_ps(fromV, _mm_mul_ps(_mm_div_ps(share, _mm_set1_ps(float(kB))), stepV));
        _mm_storeu_ps(scales + x, _mm_mul_ps(unitV, _mm_max_ps(_mm_mul_ps(gainV, level), leastV)));
      }
      continue;
    }
    for (int32_t k = 0; x < width; ++x, ++k) scales[x] = scale(from + (float(k) + 0.5f) / float(kB) * step);
  }
  for (; x < width; ++x) scales[x] = scale(r[bw - 1]);
}

}  // namespace zembor
