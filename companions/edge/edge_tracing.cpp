#include "edge_tracing.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <climits>
#include <memory>

#include "sse2_lanes.h"

namespace zembor {

using std::ptrdiff_t;

namespace {

// tan(22.5 degrees) and tan(67.5 degrees) in thousandths: the borders of
// the four gradient directions.
constexpr int32_t kTan22 = 414;
constexpr int32_t kTan67 = 2414;

// Which neighbours lie along the gradient (dx, dy): 0 the left and right
// ones, 1 above and below, 2 upper left and lower right, 3 upper right and
// lower left. y grows downwards. Written without branches: the direction
// of noise is anyone's guess.
inline int Direction(int32_t dx, int32_t dy) {
  const int32_t ax = std::abs(dx), ay = std::abs(dy);
  const int diagonal = 2 + int((dx > 0) != (dy > 0));
  const int steep = ay * 1000 >= ax * kTan67 ? 1 : diagonal;
  return ay * 1000 <= ax * kTan22 ? 0 : steep;
}

// Per direction: the row (0 above, 1 this, 2 below) and column step of the
// neighbour against the gradient, then of the one along it.
constexpr int kAgainstRow[4] = {1, 0, 0, 0}, kAgainstStep[4] = {-1, 0, -1, 1};
constexpr int kAlongRow[4] = {1, 2, 2, 2}, kAlongStep[4] = {1, 0, 1, -1};

// One pixel's class, as the vector loop below computes it.
inline uint8_t PixelClass(const int32_t* const rows[3], const int16_t* dx, const int16_t* dy,
                          int32_t x, int32_t floor, int32_t high) {
  const int32_t s = rows[1][x];
  const int d = Direction(dx[x], dy[x]);
  const int32_t before = rows[kAgainstRow[d]][x + kAgainstStep[d]];
  const int32_t after = rows[kAlongRow[d]][x + kAlongStep[d]];
  // Strict on one side only, so that a flat ridge two pixels wide keeps one.
  const int32_t ridge = int32_t(s > before) & int32_t(s >= after) & int32_t(s >= floor);
  return uint8_t(ridge * (s >= high ? kStrong : kWeak));
}

// Four pixels' ridge lanes (all ones where the pixel is a ridge pixel at
// or above `floor`) from their magnitudes and from `flat`, `steep` and
// `rising` (direction 3 rather than 2) lane masks.
inline __m128i FourRidges(const int32_t* up, const int32_t* mid, const int32_t* down, __m128i flat,
                          __m128i steep, __m128i rising, __m128i floor) {
  auto load = [](const int32_t* p) { return LoadLanes(p); };
  const __m128i s = load(mid);
  const __m128i upLeft = load(up - 1), upRight = load(up + 1);
  const __m128i downLeft = load(down - 1), downRight = load(down + 1);
  const __m128i diagonalBefore = Select(rising, upRight, upLeft);
  const __m128i diagonalAfter = Select(rising, downLeft, downRight);
  const __m128i before = Select(flat, load(mid - 1), Select(steep, load(up), diagonalBefore));
  const __m128i after = Select(flat, load(mid + 1), Select(steep, load(down), diagonalAfter));
  return _mm_andnot_si128(_mm_or_si128(_mm_cmpgt_epi32(after, s), _mm_cmpgt_epi32(floor, s)),
                          _mm_cmpgt_epi32(s, before));
}

// The largest squared Sobel magnitude: a high threshold above it marks no
// pixel strong, and the loop below leaves the strong test out.
constexpr int64_t kLargestMagnitude2 = 2 * 1020 * 1020;

// Pixels 1 ... of an inner row eight at a time, as ClassifyRow describes
// them; returns where the single pixels take over.
template <bool kStrongToo>
int32_t ClassifyEights(const int32_t* const rows[3], const int16_t* dx, const int16_t* dy, int32_t width,
                       int32_t floor, int32_t high, uint8_t* classes) {
  // The direction's borders as ax * tan - ay * 1000 from pairs (ax, ay):
  // one multiply-add per lane.
  const __m128i tan22 = _mm_set1_epi32(int32_t(uint32_t(kTan22) | (uint32_t(-1000) << 16)));
  const __m128i tan67 = _mm_set1_epi32(int32_t(uint32_t(kTan67) | (uint32_t(-1000) << 16)));
  const __m128i floorV = _mm_set1_epi32(floor), highV = _mm_set1_epi32(high);
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi8(1);
  int32_t x = 1;
  for (; x + 8 <= width - 1; x += 8) {
    // Blocks without a pixel above the floor are common on plain areas.
    const __m128i firstBelow = _mm_cmpgt_epi32(floorV, LoadLanes(rows[1] + x));
    const __m128i lastBelow = _mm_cmpgt_epi32(floorV, LoadLanes(rows[1] + x + 4));
    if (_mm_movemask_epi8(_mm_and_si128(firstBelow, lastBelow)) == 0xFFFF) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(classes + x), zero);
      continue;
    }
    const __m128i gx = LoadLanes(dx + x), gy = LoadLanes(dy + x);
    const __m128i ax = AbsLanes(gx), ay = AbsLanes(gy);
    const __m128i rising16 = _mm_xor_si128(_mm_cmpgt_epi16(gx, zero), _mm_cmpgt_epi16(gy, zero));
    __m128i ridge[2], strong[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i pairs = h == 0 ? _mm_unpacklo_epi16(ax, ay) : _mm_unpackhi_epi16(ax, ay);
      const __m128i rising = h == 0 ? _mm_unpacklo_epi16(rising16, rising16)
                                    : _mm_unpackhi_epi16(rising16, rising16);
      // flat: ay * 1000 <= ax * tan22; steep: ay * 1000 >= ax * tan67.
      const __m128i flat = _mm_cmpgt_epi32(_mm_madd_epi16(pairs, tan22), _mm_set1_epi32(-1));
      const __m128i steep = _mm_cmpgt_epi32(_mm_set1_epi32(1), _mm_madd_epi16(pairs, tan67));
      const int32_t at = x + 4 * h;
      ridge[h] = FourRidges(rows[0] + at, rows[1] + at, rows[2] + at, flat, steep, rising, floorV);
      if constexpr (kStrongToo) strong[h] = _mm_andnot_si128(_mm_cmpgt_epi32(highV, LoadLanes(rows[1] + at)), ridge[h]);
    }
    // Lane masks packed to bytes: a ridge pixel 1, a strong one 1 more.
    __m128i bytes = _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(ridge[0], ridge[1]), zero), one);
    if constexpr (kStrongToo)
      bytes = _mm_add_epi8(bytes, _mm_and_si128(_mm_packs_epi16(_mm_packs_epi32(strong[0], strong[1]), zero), one));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(classes + x), bytes);
  }
  return x;
}

}  // namespace

void ClassifyRow(const GradientRow& above, const GradientRow& row, const GradientRow& below,
                 int32_t width, int64_t low2, int64_t high2, uint8_t* classes) {
  static_assert(kWeak == 1 && kStrong == 2, "classes are counted up from weak");
  const int32_t* const rows[3] = {above.magnitude2.data(), row.magnitude2.data(), below.magnitude2.data()};
  const int16_t* dx = row.dx.data();
  const int16_t* dy = row.dy.data();
  const int32_t floor = int32_t(std::min<int64_t>(std::max<int64_t>(low2, 1), INT32_MAX));
  const int32_t high = int32_t(std::min<int64_t>(high2, INT32_MAX));
  classes[0] = kNone;
  if (width > 1) classes[width - 1] = kNone;
  // Every pixel at once, eight at a time and without a branch: ridge pixels
  // are a few in a hundred and scattered by noise, so a branch on each one
  // would mispredict at nearly every one of them.
  int32_t x = high2 > kLargestMagnitude2 ? ClassifyEights<false>(rows, dx, dy, width, floor, high, classes)
                                         : ClassifyEights<true>(rows, dx, dy, width, floor, high, classes);
  for (; x < width - 1; ++x) classes[x] = PixelClass(rows, dx, dy, x, floor, high);
}

namespace {

// A row's pixels that pass `test` (sixteen bytes to a lane mask) as bits,
// 64 to a word, bit x % 64 of word x / 64; the words after the row's last
// pixel, up to `words`, are zero.
template <typename Test>
void RowBits(const uint8_t* row, int32_t width, size_t words, uint64_t* bits, Test test) {
  auto lanes = [&](__m128i v) { return uint64_t(uint32_t(_mm_movemask_epi8(test(v)))); };
  auto sixteen = [&](int32_t x) { return lanes(LoadLanes(row + x)); };
  // Whole words from four loads each; the rest of the row into zeroed words.
  int32_t x = 0;
  size_t k = 0;
  for (; x + 64 <= width; x += 64, ++k)
    bits[k] = sixteen(x) | sixteen(x + 16) << 16 | sixteen(x + 32) << 32 | sixteen(x + 48) << 48;
  std::fill(bits + k, bits + words, uint64_t(0));
  for (; x + 16 <= width; x += 16) bits[k] |= sixteen(x) << (x % 64);
  if (x == width) return;
  // The last few pixels through a copy, so that nothing past the row is read.
  alignas(16) uint8_t tail[16] = {};
  std::copy(row + x, row + width, tail);
  const uint64_t kept = (uint64_t(1) << (width - x)) - 1;
  bits[k] |= (lanes(_mm_load_si128(reinterpret_cast<const __m128i*>(tail))) & kept) << (x % 64);
}

// Index of the next byte of `bytes` from `i` on equal to `value` (or `end`).
inline size_t NextEqual(const uint8_t* bytes, size_t i, size_t end, uint8_t value) {
  const __m128i spread = _mm_set1_epi8(char(value));
  for (; i + 16 <= end; i += 16) {
    const uint32_t hits = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadLanes(bytes + i), spread)));
    if (hits != 0) return i + size_t(__builtin_ctz(hits));
  }
  while (i < end && bytes[i] != value) ++i;
  return i;
}

// The bits of one row's pixels x - 1 ... x + 1, from word `word` (that of
// x), taken: cleared in the row. x % 64 is `bit`; at 0 and 63 the three
// reach into the word before or after.
inline uint32_t TakeThree(uint64_t* word, uint32_t bit) {
  if (bit - 1 < 62) {
    const auto three = uint32_t(*word >> (bit - 1)) & 7u;
    *word &= ~(uint64_t(three) << (bit - 1));
    return three;
  }
  if (bit == 0) {
    const uint32_t three = uint32_t(word[-1] >> 63) | uint32_t(word[0] & 3) << 1;
    word[-1] &= ~(uint64_t(three & 1) << 63);
    word[0] &= ~uint64_t(three >> 1);
    return three;
  }
  const uint32_t three = uint32_t(word[0] >> 62) | uint32_t(word[1] & 1) << 2;
  word[0] &= ~(uint64_t(three & 3) << 62);
  word[1] &= ~uint64_t(three >> 2);
  return three;
}

}  // namespace

// The chains are followed on bit rows of the ridge pixels not yet reached:
// a pixel's neighbours are three bit fields, and marking them reached
// clears them, with three word stores that the next pixel's loads take
// straight from the store buffer. The byte map is written once per chain,
// when its fate is known.
void TraceHysteresis(int32_t width, int32_t height, int32_t minimumChainLength,
                     std::vector<uint8_t>& classes) {
  const size_t area = size_t(width) * size_t(height);
  static_assert(kWeak == 1 && kStrong == 2, "weak and strong are the classes 1 and 2");
  uint8_t* c = classes.data();
  // Rows of a power-of-two count of words, so that a bit's row and column
  // are a shift and a mask.
  uint32_t rowShift = 6;
  while ((size_t(1) << rowShift) < size_t(width)) ++rowShift;
  const size_t words = size_t(1) << (rowShift - 6), rowBits = size_t(1) << rowShift;
  std::vector<uint64_t> open(words * size_t(height));
  const __m128i one = _mm_set1_epi8(1);
  size_t ridges = 0;
  for (int32_t y = 0; y < height; ++y) {
    uint64_t* bits = open.data() + size_t(y) * words;
    // Weak or strong: v - 1 is 0 or 1.
    RowBits(c + size_t(y) * size_t(width), width, words, bits,
            [&](__m128i v) { return _mm_cmpeq_epi8(_mm_max_epu8(_mm_sub_epi8(v, one), one), one); });
    for (size_t k = 0; k < words; ++k) ridges += size_t(__builtin_popcountll(bits[k]));
  }
  // Per set of found neighbours (bit i for neighbours[i]), their bit
  // offsets packed to the front: the found ones join the chain in four
  // stores. And how many there are: without a popcount instruction in the
  // baseline instruction set, __builtin_popcount is a library call.
  const auto r = int64_t(rowBits);
  const int64_t neighbours[8] = {-r - 1, -r, -r + 1, -1, 1, r - 1, r, r + 1};
  struct PackedOffsets {
    alignas(16) int64_t offsets[256][8];
    uint8_t count[256];
  };
  std::unique_ptr<PackedOffsets> packed(new PackedOffsets);
  for (uint32_t found = 0; found < 256; ++found) {
    int32_t n = 0;
    for (int i = 0; i < 8; ++i)
      if (found >> i & 1) packed->offsets[found][n++] = neighbours[i];
    packed->count[found] = uint8_t(n);
    while (n < 8) packed->offsets[found][n++] = 0;
  }
  // The chain being followed as bit indices, breadth first and its own
  // queue. Never longer than the ridge pixels, and eight slots past its end
  // are written each step, so never reallocated.
  std::unique_ptr<uint64_t[]> chain(new uint64_t[ridges + 8]);
  uint64_t* const bits = open.data();
  for (size_t seed = NextEqual(c, 0, area, kStrong); seed < area; seed = NextEqual(c, seed + 1, area, kStrong)) {
    const uint64_t start = uint64_t(seed / size_t(width)) << rowShift | uint64_t(seed % size_t(width));
    bits[start >> 6] &= ~(uint64_t(1) << (start & 63));
    chain[0] = start;
    size_t length = 1;
    for (size_t next = 0; next < length; ++next) {
      const uint64_t p = chain[next];
      // p is never on the frame (the frame is kNone), so its neighbours exist.
      uint64_t* word = bits + (p >> 6);
      const auto bit = uint32_t(p & 63);
      const uint32_t up = TakeThree(word - words, bit), at = TakeThree(word, bit), down = TakeThree(word + words, bit);
      const uint32_t found = up | (at & 1) << 3 | (at & 4) << 2 | down << 5;
      const __m128i from = _mm_set1_epi64x(int64_t(p));
      const int64_t* offsets = packed->offsets[found];
      for (int i = 0; i < 8; i += 2)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(&chain[length + size_t(i)]), _mm_add_epi64(from, LoadLanes(offsets + i)));
      length += packed->count[found];
    }
    const uint8_t fate = length < size_t(minimumChainLength) ? kDropped : kEdge;
    for (size_t i = 0; i < length; ++i)
      c[size_t(chain[i] >> rowShift) * size_t(width) + size_t(chain[i] & (rowBits - 1))] = fate;
  }
  // Only edges stay: the weak pixels that no strong one reached go.
  for (size_t i = 0; i < area; ++i) c[i] = c[i] == kEdge ? kEdge : kNone;
}

namespace {

// Ring of the eight neighbours, clockwise from north: N NE E SE S SW W NW.
// Neighbours i and i + 1 touch, and so do the side neighbours N, E, S, W
// two steps apart (across a corner).
bool RingNeighbours(int i, int j) {
  const int gap = (j - i + 8) % 8;
  return gap == 1 || gap == 7 || (i % 2 == 0 && (gap == 2 || gap == 6));
}

int RingComponents(uint32_t mask) {
  uint32_t left = mask;
  int components = 0;
  while (left != 0) {
    ++components;
    uint32_t grow = left & (~left + 1);  // lowest set cell
    for (uint32_t before = 0; before != grow;) {
      before = grow;
      for (int i = 0; i < 8; ++i)
        if (grow >> i & 1)
          for (int j = 0; j < 8; ++j)
            if ((left >> j & 1) && RingNeighbours(i, j)) grow |= 1u << j;
    }
    left &= ~grow;
  }
  return components;
}

// For each ring pattern: may the middle pixel go? It may when its edge
// neighbours stay one connected set without it, at least one side neighbour
// is free (no hole appears), and it is no chain end: three or more
// neighbours (a bump on the edge or the corner of a step), or two side
// neighbours at a right angle (a staircase corner).
bool Removable(uint32_t mask) {
  const int count = __builtin_popcount(mask);
  const bool rightAngle = mask == 0x05 || mask == 0x14 || mask == 0x50 || mask == 0x41;
  return RingComponents(mask) == 1 && (mask & 0x55) != 0x55 && (count >= 3 || rightAngle);
}

// The same per 3 x 3 window, as the thinning reads it from three bit rows:
// bits 0 ... 2 the row above (west to east), 3 ... 5 the pixel's own row
// (the middle one ignored), 6 ... 8 the row below. Bit 0 of an answer: the
// pixel may go; bit 1: it may go once its west neighbour has gone.
struct RemovableTable {
  uint8_t answers[512];
  RemovableTable() {
    // The window bit of each ring neighbour: N NE E SE S SW W NW.
    constexpr int kWindowBit[8] = {1, 2, 5, 8, 7, 6, 3, 0};
    constexpr uint32_t kWest = 1u << 6;
    for (uint32_t window = 0; window < 512; ++window) {
      uint32_t mask = 0;
      for (int i = 0; i < 8; ++i) mask |= (window >> kWindowBit[i] & 1) << i;
      answers[window] = uint8_t(uint32_t(Removable(mask)) | uint32_t(Removable(mask & ~kWest)) << 1);
    }
  }
};

}  // namespace

namespace {

// A row's edge pixels as bits (RowBits); one word more than the row needs
// stays zero, so that the neighbour east of the last pixel reads as no edge.
void EdgeBits(const uint8_t* row, int32_t width, uint64_t* bits) {
  const __m128i edge = _mm_set1_epi8(char(kEdge));
  RowBits(row, width, size_t(width + 63) / 64 + 1, bits, [&](__m128i v) { return _mm_cmpeq_epi8(v, edge); });
}

// Bits of the pixels east (x + 1) and west (x - 1) of word k's pixels; the
// word before a row's first one is zero.
inline uint64_t East(const uint64_t* bits, size_t k) { return bits[k] >> 1 | bits[k + 1] << 63; }
inline uint64_t West(const uint64_t* bits, size_t k) { return bits[k] << 1 | bits[ptrdiff_t(k) - 1] >> 63; }

// Which lanes have three or more of their eight neighbours set, from the
// counts of the columns up + at + down in two bit planes (ones, twos): the
// columns west and east of each lane add up to t = 0 ... 6, and the pixels
// above and below to m = 0 ... 2.
inline uint64_t AtLeastThree(const uint64_t* ones, const uint64_t* twos, size_t k, uint64_t n, uint64_t s) {
  const uint64_t l0 = West(ones, k), l1 = West(twos, k), r0 = East(ones, k), r1 = East(twos, k);
  const uint64_t carry = l0 & r0;
  const uint64_t t0 = l0 ^ r0, t1 = l1 ^ r1 ^ carry, t2 = (l1 & r1) | (carry & (l1 ^ r1));
  const uint64_t m0 = n ^ s, m1 = n & s;
  return t2 | (t1 & t0) | (t1 & (m0 | m1)) | (t0 & m1);
}

}  // namespace

// Sixty-four pixels at a time the edge pixels that may go at all: three or
// more edge neighbours, or two side neighbours at a right angle (a superset
// of what the table removes). In row order each pixel sees the removals
// before it: the rows above are final and this row's bits lose each removed
// pixel as it goes, so a removed west neighbour only takes one of three
// away, or turns a right angle into a chain end: the candidates found
// before stay a superset. Each candidate is then decided by its ring as
// the bit rows hold it now.
void ThinEdges(int32_t width, int32_t height, std::vector<uint8_t>& classes) {
  static const RemovableTable table;
  if (width < 3 || height < 3) return;
  const ptrdiff_t w = width;
  const size_t words = size_t(width + 63) / 64 + 1;
  // Six bit rows, each after a zero word (West).
  const size_t stride = words + 1;
  std::vector<uint64_t> rowBits(6 * stride);
  uint64_t* up = rowBits.data() + 1;
  uint64_t* at = up + stride;
  uint64_t* down = at + stride;
  uint64_t* ones = down + stride;  // column counts of the row, see AtLeastThree
  uint64_t* twos = ones + stride;
  uint64_t* may = twos + stride;   // the row's candidates
  EdgeBits(classes.data(), width, up);
  EdgeBits(classes.data() + size_t(width), width, at);
  // The first and last columns are never thinned.
  std::vector<uint64_t> inner(words);
  for (size_t k = 0; k < words; ++k) {
    const int64_t from = int64_t(k) * 64;
    uint64_t m = ~uint64_t(0);
    if (from == 0) m &= ~uint64_t(1);
    const int64_t last = int64_t(width) - 2 - from;  // the last inner column's bit
    if (last < 63) m &= last < 0 ? 0 : (uint64_t(2) << last) - 1;
    inner[k] = m;
  }
  for (int32_t y = 1; y < height - 1; ++y) {
    uint8_t* row = &classes[size_t(y) * size_t(width)];
    EdgeBits(row + w, width, down);
    // Made before this row's removals: counts only too high and right
    // angles only too many, so still a superset of the candidates. Without
    // a branch, a word's lanes side by side.
    for (size_t k = 0; k < words; ++k) {
      const uint64_t u = up[k], a = at[k], d = down[k];
      ones[k] = u ^ a ^ d, twos[k] = (u & a) | (d & (u ^ a));
    }
    for (size_t k = 0; k + 1 < words; ++k) {
      const uint64_t n = up[k], e = East(at, k), s = down[k], west = West(at, k);
      const uint64_t rightAngle = (n & e) | (e & s) | (s & west) | (west & n);
      may[k] = at[k] & inner[k] & (AtLeastThree(ones, twos, k, n, s) | rightAngle);
    }
    for (size_t k = 0; k + 1 < words; ++k) {
      uint64_t candidates = may[k];
      if (candidates == 0) continue;
      const uint64_t e = East(at, k), west = West(at, k);
      // Each row's three pixels around a candidate from one shift: of the
      // words whose bit j is pixel j - 1 below bit 32, of those whose bit j
      // is pixel j + 1 from it on. The window comes from the words, so
      // a pixel waits on no store. Both answers are looked up before the
      // west neighbour's fate is known, so that only a shift waits for it;
      // the west word already holds the removals of the word before.
      const uint64_t lows[3] = {West(up, k), west, West(down, k)};
      const uint64_t highs[3] = {East(up, k), e, East(down, k)};
      uint64_t removed = 0;
      for (; candidates != 0; candidates &= candidates - 1) {
        const int bit = __builtin_ctzll(candidates);
        const bool high = bit >= 32;
        const int shift = high ? bit - 2 : bit;
        const uint64_t* rows = high ? highs : lows;
        const uint32_t window = uint32_t(rows[0] >> shift & 7) | uint32_t(rows[1] >> shift & 7) << 3 |
                                uint32_t(rows[2] >> shift & 7) << 6;
        const uint64_t westGone = (removed << 1) >> bit & 1;
        const uint64_t removable = uint64_t(table.answers[window]) >> westGone & 1;
        // No branch: whether a pixel goes is anyone's guess.
        static_assert(kDropped == kEdge + 1, "a removal adds one");
        row[k * 64 + size_t(bit)] = uint8_t(kEdge + removable);
        removed |= removable << bit;
      }
      at[k] &= ~removed;
    }
    std::swap(up, at);
    std::swap(at, down);
  }
}

}  // namespace zembor
