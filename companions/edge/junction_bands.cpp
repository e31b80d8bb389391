#include "junction_bands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "adaptive_thresholds.h"
#include "chain_ends.h"
#include "edge_tracing.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

// A mask of the image's pixels as bit rows, 64 pixels to a word: growing
// it by a few pixels costs a few word operations per 64 pixels.
struct BitRows {
  int32_t width = 0, height = 0;
  size_t words = 0;  // per row
  std::vector<uint64_t> bits;

  BitRows(int32_t w, int32_t h) : width(w), height(h), words((size_t(w) + 63) / 64), bits(words * size_t(h), 0) {}
  uint64_t* Row(int32_t y) { return bits.data() + size_t(y) * words; }
  void Set(size_t i) {
    const size_t y = i / size_t(width), x = i % size_t(width);
    bits[y * words + x / 64] |= uint64_t(1) << (x % 64);
  }

  // The non-zero bytes of `bytes` (width x height).
  static BitRows Of(const uint8_t* bytes, int32_t w, int32_t h) {
    BitRows mask(w, h);
    const __m128i zero = _mm_setzero_si128();
    for (int32_t y = 0; y < h; ++y) {
      const uint8_t* row = bytes + size_t(y) * size_t(w);
      uint64_t* out = mask.Row(y);
      int32_t x = 0;
      for (; x + 16 <= w; x += 16) {
        const auto zeros = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadLanes(row + x), zero)));
        out[size_t(x) / 64] |= uint64_t(~zeros & 0xFFFFu) << (x % 64);
      }
      for (; x < w; ++x) out[size_t(x) / 64] |= uint64_t(row[x] != 0) << (x % 64);
    }
    return mask;
  }

  // Grown by `reach` pixels each way (a square): along the rows a pixel at
  // a time, then each row the union of the rows within reach.
  void Grow(int32_t reach) {
    const uint64_t lastWordBits = width % 64 == 0 ? ~uint64_t(0) : (uint64_t(1) << (width % 64)) - 1;
    for (int32_t y = 0; y < height; ++y) {
      uint64_t* r = Row(y);
      for (int32_t step = 0; step < reach; ++step) {
        uint64_t carryLeft = 0;  // bit 63 of the word before, as it was
        for (size_t k = 0; k < words; ++k) {
          const uint64_t v = r[k], next = k + 1 < words ? r[k + 1] : 0;
          r[k] = v | v << 1 | carryLeft >> 63 | v >> 1 | next << 63;
          carryLeft = v;
        }
        r[words - 1] &= lastWordBits;
      }
    }
    const std::vector<uint64_t> across = bits;
    for (int32_t y = 0; y < height; ++y) {
      uint64_t* r = Row(y);
      for (int32_t from = std::max(0, y - reach); from <= std::min(height - 1, y + reach); ++from) {
        const uint64_t* f = across.data() + size_t(from) * words;
        for (size_t k = 0; k < words; ++k) r[k] |= f[k];
      }
    }
  }
};

// The runs of edge pixels round the ring of a pixel's eight neighbours
// (NeighbourMask's bits): three or more where chains branch. A pixel inside
// a chain that turns sharply may have three neighbours, two of them side by
// side: one run, not a branch. Counted once for every ring: every chain
// pixel asks.
constexpr std::array<uint8_t, 256> BranchTable() {
  // NeighbourMask's bit of each neighbour, going round the ring.
  constexpr int kRound[8] = {0, 1, 2, 4, 7, 6, 5, 3};
  std::array<uint8_t, 256> table{};
  for (uint32_t ring = 0; ring < 256; ++ring) {
    int runs = 0;
    for (int k = 0; k < 8; ++k) {
      const bool here = (ring >> kRound[k]) & 1, before = (ring >> kRound[(k + 7) % 8]) & 1;
      runs += int(here && !before);
    }
    table[ring] = uint8_t(runs);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kBranches = BranchTable();

int Branches(uint32_t ring) { return kBranches[ring & 0xFF]; }

// cos(100 degrees): a chain whose arms meet at a smaller angle turns sharply.
constexpr double kTipCosine = -0.17;

// The chains' pixels as 0/1 bytes, without the spurs of one or two pixels
// that thinning leaves at the tip of a sharp corner: there an end and a
// junction sit side by side, and a band would fill the tip's inside, which
// the route would then cut across.
std::vector<uint8_t> ChainsWithoutSpurs(const std::vector<uint8_t>& classes, int32_t width, int32_t height) {
  std::vector<uint8_t> chains(classes.size(), 0);
  const uint8_t* c = classes.data();
  std::vector<size_t> ends;
  for (int32_t y = 1; y < height - 1; ++y) {
    const size_t first = size_t(y) * size_t(width) + 1, last = first + size_t(width) - 2;
    for (size_t i = NextWith(c, first, last, kEdge); i < last; i = NextWith(c, i + 1, last, kEdge)) {
      if (c[i] != kEdge) continue;
      chains[i] = 1;
      if (IsChainEnd(c + i, ptrdiff_t(width))) ends.push_back(i);
    }
  }
  const auto w = ptrdiff_t(width);
  const ptrdiff_t step[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  auto ring = [&](size_t i) { return NeighbourMask(chains.data() + i, w, 1, 1); };
  // The one neighbour of pixel i other than `besides`, or i when there is
  // not exactly one.
  auto onward = [&](size_t i, size_t besides) {
    size_t next = i;
    int32_t count = 0;
    for (uint32_t bits = ring(i); bits != 0; bits &= bits - 1) {
      const auto n = size_t(ptrdiff_t(i) + step[__builtin_ctz(bits)]);
      if (n != besides) next = n, ++count;
    }
    return count == 1 ? next : i;
  };
  // Whether the chain turns sharply at junction j, the spur's pixels left
  // aside: its two other arms, followed three pixels out, meet at an angle
  // whose cosine is above kTipCosine. Where a spur sticks out of a straight
  // chain (a T-junction) it is kept.
  auto atTip = [&](size_t j, size_t spurStart) {
    size_t arm[2];
    int32_t arms = 0;
    for (uint32_t bits = ring(j); bits != 0; bits &= bits - 1) {
      const auto n = size_t(ptrdiff_t(j) + step[__builtin_ctz(bits)]);
      if (n == spurStart) continue;
      if (arms == 2) return false;
      arm[arms++] = n;
    }
    if (arms != 2) return false;
    double vx[2], vy[2];
    for (int32_t k = 0; k < 2; ++k) {
      size_t at = arm[k], from = j;
      for (int32_t length = 1; length < 3; ++length) {
        const size_t next = onward(at, from);
        if (next == at || next == arm[1 - k]) break;
        from = at, at = next;
      }
      vx[k] = double(ptrdiff_t(at % size_t(width)) - ptrdiff_t(j % size_t(width)));
      vy[k] = double(ptrdiff_t(at / size_t(width)) - ptrdiff_t(j / size_t(width)));
    }
    const double dot = vx[0] * vx[1] + vy[0] * vy[1];
    return dot > kTipCosine * std::hypot(vx[0], vy[0]) * std::hypot(vx[1], vy[1]);
  };
  for (const size_t end : ends) {
    const size_t second = onward(end, end);
    if (second == end) continue;
    if (Branches(ring(second)) >= 3) {
      if (atTip(second, end)) chains[end] = 0;
      continue;
    }
    const size_t third = onward(second, end);
    if (third != second && Branches(ring(third)) >= 3 && atTip(third, second)) chains[end] = chains[second] = 0;
  }
  return chains;
}

// Bits of the 64 pixels from `from` (as far as `width`) that are no chain
// pixel and whose code is at least `bandCode`, sixteen at a time.
uint64_t BandLanes(const uint8_t* classes, const uint16_t* codes, uint16_t bandCode, size_t from, size_t width) {
  static_assert(kLargestCode < 32768, "codes compare as signed 16-bit lanes");
  const __m128i edge = _mm_set1_epi8(char(kEdge)), least = _mm_set1_epi16(int16_t(bandCode - 1));
  const size_t end = std::min(width, from + 64);
  uint64_t bits = 0;
  size_t x = from;
  for (; x + 16 <= end; x += 16) {
    const __m128i chain = _mm_cmpeq_epi8(LoadLanes(classes + x), edge);
    const __m128i high = _mm_packs_epi16(_mm_cmpgt_epi16(LoadLanes(codes + x), least),
                                         _mm_cmpgt_epi16(LoadLanes(codes + x + 8), least));
    bits |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_andnot_si128(chain, high)))) << (x - from);
  }
  for (; x < end; ++x) bits |= uint64_t(classes[x] != kEdge && codes[x] >= bandCode) << (x - from);
  return bits;
}

// The largest reach r for which the band's pixels within r (Chebyshev) of
// the image's middle (width / 2, height / 2) number at most `allowed`: a
// count of the pixels by their distance from it, added up outwards.
int32_t MiddleReach(BitRows& band, size_t allowed) {
  const int32_t cx = band.width / 2, cy = band.height / 2;
  std::vector<size_t> atDistance(size_t(std::max(band.width, band.height)) + 1, 0);
  for (int32_t y = 0; y < band.height; ++y) {
    const uint64_t* bits = band.Row(y);
    const int32_t dy = std::abs(y - cy);
    for (size_t k = 0; k < band.words; ++k)
      for (uint64_t b = bits[k]; b != 0; b &= b - 1)
        ++atDistance[size_t(std::max(dy, std::abs(int32_t(k * 64) + __builtin_ctzll(b) - cx)))];
  }
  size_t within = 0;
  for (size_t r = 0; r < atDistance.size(); ++r) {
    within += atDistance[r];
    if (within > allowed) return int32_t(r) - 1;
  }
  return int32_t(atDistance.size());
}

// The bands of the image, `chainPixels` being the chains' pixels of the
// whole map that the image may be the middle of.
size_t AddBands(const std::vector<uint8_t>& classes, const uint16_t* codes, uint16_t bandCode, int32_t width,
                int32_t height, int32_t farthest, size_t chainPixels, uint8_t on, uint8_t* edgeMap) {
  const auto w = ptrdiff_t(width);
  const uint8_t* c = classes.data();
  // The knots, then the squares around them and around the chains.
  const std::vector<uint8_t> chains = ChainsWithoutSpurs(classes, width, height);
  BitRows nearKnot(width, height), nearChain = BitRows::Of(chains.data(), width, height);
  for (int32_t y = 1; y < height - 1; ++y) {
    const size_t first = size_t(y) * size_t(width) + 1, last = first + size_t(width) - 2;
    for (size_t i = NextWith(chains.data(), first, last, 1); i < last; i = NextWith(chains.data(), i + 1, last, 1)) {
      const uint32_t ring = NeighbourMask(chains.data() + i, w, 1, 1);
      if (OneBit(ring) || Branches(ring) >= 3) nearKnot.Set(i);
    }
  }
  nearKnot.Grow(kKnotReach);
  nearChain.Grow(kBandReach);
  // The band is gathered first, as bits: where texture edges are
  // everywhere (a busy pattern over a large region), bands would join them
  // all into one region, and the route's graph over it would cost many
  // times the call. The outermost rows and columns stay empty, as the
  // chains leave them.
  BitRows& band = nearKnot;
  const size_t lastWord = size_t(width - 1) / 64;
  const uint64_t lastColumn = uint64_t(1) << ((width - 1) % 64);
  size_t added = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint64_t* bits = band.Row(y);
    if (y == 0 || y == height - 1) {
      std::fill(bits, bits + band.words, 0);
      continue;
    }
    const uint64_t* near = nearChain.Row(y);
    const size_t rowStart = size_t(y) * size_t(width);
    for (size_t k = 0; k < band.words; ++k) {
      uint64_t candidates = bits[k] & near[k];
      if (k == 0) candidates &= ~uint64_t(1);
      if (k == lastWord) candidates &= ~lastColumn;
      if (candidates != 0) candidates &= BandLanes(c + rowStart, codes + rowStart, bandCode, k * 64, size_t(width));
      bits[k] = candidates;
      added += size_t(__builtin_popcountll(candidates));
    }
  }
  if (chainPixels >= kLargestBandedMap) return 0;
  int32_t reach = farthest;
  if (chainPixels + added > kLargestBandedMap)
    reach = std::min(MiddleReach(band, kLargestBandedMap - chainPixels), farthest);
  const int32_t cx = width / 2, cy = height / 2;
  added = 0;
  for (int32_t y = std::max(1, cy - reach); y <= std::min(height - 2, cy + reach); ++y) {
    const uint64_t* bits = band.Row(y);
    uint8_t* row = edgeMap + size_t(y) * size_t(width);
    for (size_t k = 0; k < band.words; ++k)
      for (uint64_t b = bits[k]; b != 0; b &= b - 1) {
        const size_t x = k * 64 + size_t(__builtin_ctzll(b));
        if (std::abs(int32_t(x) - cx) > reach) continue;
        row[x] = on;
        ++added;
      }
  }
  return added;
}

}  // namespace

size_t AddJunctionBands(const std::vector<uint8_t>& classes, const uint16_t* codes, uint16_t bandCode,
                        int32_t width, int32_t height, int32_t farthest, uint8_t on, uint8_t* edgeMap) {
  if (width < 3 || height < 3) return 0;
  const auto chainPixels = size_t(std::count(classes.begin(), classes.end(), kEdge));
  // Where the bands reach no farther than `farthest`, only the square round
  // the middle that holds every knot and chain pixel near enough to make
  // one is looked at. A chain it cuts short may read, within
  // kCutChainReach of its sides, as an end or as a spur: those pixels lie
  // too far out to make a band within `farthest`.
  constexpr int32_t kCutChainReach = 4;
  const int32_t reach = farthest + kKnotReach + kBandReach + kCutChainReach, cx = width / 2, cy = height / 2;
  if (cx - reach < 0 || cy - reach < 0 || cx + reach >= width || cy + reach >= height)
    return AddBands(classes, codes, bandCode, width, height, farthest, chainPixels, on, edgeMap);
  const int32_t side = 2 * reach + 1, x0 = cx - reach, y0 = cy - reach;
  const size_t area = size_t(side) * size_t(side);
  std::vector<uint8_t> middleClasses(area), middleMap(area, 0);
  std::vector<uint16_t> middleCodes(area);
  for (int32_t y = 0; y < side; ++y) {
    const size_t from = size_t(y0 + y) * size_t(width) + size_t(x0), to = size_t(y) * size_t(side);
    std::copy_n(classes.begin() + ptrdiff_t(from), side, middleClasses.begin() + ptrdiff_t(to));
    std::copy_n(codes + from, side, middleCodes.begin() + ptrdiff_t(to));
  }
  const size_t added =
      AddBands(middleClasses, middleCodes.data(), bandCode, side, side, farthest, chainPixels, 1, middleMap.data());
  for (int32_t y = 0; y < side; ++y) {
    const uint8_t* band = middleMap.data() + size_t(y) * size_t(side);
    uint8_t* row = edgeMap + size_t(y0 + y) * size_t(width) + size_t(x0);
    for (int32_t x = 0; x < side; ++x)
      if (band[x] != 0) row[x] = on;
  }
  return added;
}

}  // namespace zembor
