#include "weak_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "chain_ends.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

int32_t Length2(const uint8_t* a, const uint8_t* b, size_t i) {
  return int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i];
}

// The largest crack magnitude of the planes as the path stage reads it
// (truncated, at most 255).
int32_t LargestMagnitude(int32_t largest2) { return std::min(255, int32_t(std::sqrt(double(largest2)))); }

void Raise(uint8_t* a, uint8_t* b, size_t i, float level) {
  const float fa = a[i], fb = b[i];
  const float length = std::sqrt(fa * fa + fb * fb);
  if (length <= 0 || length >= level) return;
  const float f = level / length;
  a[i] = uint8_t(std::min(255.0f, fa * f + 0.5f));
  b[i] = uint8_t(std::min(255.0f, fb * f + 0.5f));
}

// Marks in the upper bits of an edge pixel's byte (the class is below 8).
enum : uint8_t { kClass = 7, kStrongMark = 8, kAnchor = 16, kInPiece = 32, kSeen = 64, kRaised = 128 };

// 0xFF where a pixel's crack pair reaches `strong2` (squared), sixteen
// pixels at a time; `row` holds width + 16 bytes.
void StrongCracks(const uint8_t* a, const uint8_t* b, size_t width, int32_t strong2, uint8_t* row) {
  const __m128i zero = _mm_setzero_si128(), below = _mm_set1_epi32(strong2 - 1);
  size_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i va = LoadLanes(a + x), vb = LoadLanes(b + x);
    __m128i half[2];
    for (int h = 0; h < 2; ++h) {
      const __m128i a16 = h == 0 ? _mm_unpacklo_epi8(va, zero) : _mm_unpackhi_epi8(va, zero);
      const __m128i b16 = h == 0 ? _mm_unpacklo_epi8(vb, zero) : _mm_unpackhi_epi8(vb, zero);
      // Pairs (a, b) side by side: one multiply-add gives a^2 + b^2.
      const __m128i lo = _mm_unpacklo_epi16(a16, b16), hi = _mm_unpackhi_epi16(a16, b16);
      half[h] = _mm_packs_epi32(_mm_cmpgt_epi32(_mm_madd_epi16(lo, lo), below),
                                _mm_cmpgt_epi32(_mm_madd_epi16(hi, hi), below));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_packs_epi16(half[0], half[1]));
  }
  for (; x < width; ++x) row[x] = Length2(a, b, x) >= strong2 ? 0xFF : 0;
}

// Marks kStrongMark the edge pixels with a strong crack (at the pixel, after
// it, below it), a row at a time from the cracks of the row and the next.
void MarkStrong(uint8_t* kind, const uint8_t* a, const uint8_t* b, size_t width, size_t height, uint8_t edge,
                int32_t strong2) {
  const __m128i edgeV = _mm_set1_epi8(char(edge)), strongV = _mm_set1_epi8(char(kStrongMark));
  std::vector<uint8_t> rows(2 * (width + 16), 0);
  uint8_t* cracks[2] = {rows.data(), rows.data() + width + 16};
  StrongCracks(a + width, b + width, width, strong2, cracks[1]);
  for (size_t y = 1; y + 1 < height; ++y) {
    std::swap(cracks[0], cracks[1]);
    const size_t at = y * width;
    StrongCracks(a + at + width, b + at + width, width, strong2, cracks[1]);
    const uint8_t *here = cracks[0], *next = cracks[1];
    uint8_t* k = kind + at;
    size_t x = 1;
    for (; x + 17 <= width; x += 16) {
      const __m128i c = LoadLanes(k + x);
      const __m128i strongNear =
          _mm_or_si128(_mm_or_si128(LoadLanes(here + x), LoadLanes(here + x + 1)), LoadLanes(next + x));
      const __m128i marks = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(c, edgeV), strongNear), strongV);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(k + x), _mm_or_si128(c, marks));
    }
    for (; x + 1 < width; ++x) k[x] |= uint8_t(k[x] == edge && (here[x] | here[x + 1] | next[x]) != 0 ? kStrongMark : 0);
  }
}

// Calls visit(i) at every weak edge pixel with a strong neighbour, in row
// order: sixteen pixels tested at a time, since most edge pixels fail.
// kStrongMark marks must be in place; visit may set the other marks.
template <typename Visit>
void ForWeakBesideStrong(const uint8_t* kind, size_t width, size_t height, uint8_t edge, Visit visit) {
  const auto w = ptrdiff_t(width);
  const __m128i zero = _mm_setzero_si128(), strong = _mm_set1_epi8(char(kStrongMark));
  const __m128i weakBits = _mm_set1_epi8(char(kClass | kStrongMark)), weak = _mm_set1_epi8(char(edge));
  for (size_t y = 1; y + 1 < height; ++y) {
    const uint8_t* row = kind + y * width;
    size_t x = 1;
    for (; x + 17 <= width; x += 16) {
      const uint8_t* p = row + x;
      const __m128i isWeak = _mm_cmpeq_epi8(_mm_and_si128(LoadLanes(p), weakBits), weak);
      __m128i near = _mm_or_si128(LoadLanes(p - 1), LoadLanes(p + 1));
      for (const uint8_t* q : {p - w, p + w})
        near = _mm_or_si128(near, _mm_or_si128(_mm_or_si128(LoadLanes(q - 1), LoadLanes(q)), LoadLanes(q + 1)));
      const __m128i alone = _mm_cmpeq_epi8(_mm_and_si128(near, strong), zero);
      for (auto found = uint32_t(_mm_movemask_epi8(_mm_andnot_si128(alone, isWeak))); found != 0; found &= found - 1)
        visit(y * width + x + size_t(__builtin_ctz(found)));
    }
    for (; x + 1 < width; ++x)
      if ((row[x] & (kClass | kStrongMark)) == edge && NeighbourMask(row + x, w, kStrongMark, kStrongMark) != 0)
        visit(y * width + x);
  }
}

// Whether two pixels, neither on the outermost rows and columns, touch (or
// are one): their index difference is one of a 3 x 3 window's. Their
// columns differ by at most width - 3, so no other offset comes out as one.
inline bool Touch(size_t p, size_t q, ptrdiff_t w) {
  const ptrdiff_t d = ptrdiff_t(p) - ptrdiff_t(q);
  return std::abs(d) <= 1 || std::abs(d - w) <= 1 || std::abs(d + w) <= 1;
}

}  // namespace

size_t RaiseWeakStretches(std::vector<uint8_t>& classes, uint8_t edge, int32_t width,
                          int32_t height, uint8_t* a, uint8_t* b, int32_t largest2, float level) {
  if (width < 3 || height < 3) return 0;
  const size_t area = size_t(width) * size_t(height);
  const auto w = size_t(width);
  uint8_t* kind = classes.data();
  // Strong: a crack of the pixel reaches the path stage's strong level (the
  // largest magnitude, truncated as it reads it, / 2.35), compared squared.
  const auto strongLevel = int32_t(std::ceil(float(LargestMagnitude(largest2)) / 2.35f));
  const int32_t strong2 = strongLevel * strongLevel;
  MarkStrong(kind, a, b, w, size_t(height), edge, strong2);

  const auto sw = ptrdiff_t(w);
  const ptrdiff_t offsets[8] = {-ptrdiff_t(w) - 1, -ptrdiff_t(w), -ptrdiff_t(w) + 1, -1, 1,
                                ptrdiff_t(w) - 1,  ptrdiff_t(w),  ptrdiff_t(w) + 1};
  // Strong pieces shorter than kShortestStrongPiece (specks of texture that
  // happen to pass the strong level) anchor no stretch: texture between
  // them stays weak. Only a piece beside a weak pixel can anchor one: each
  // is found the first time a weak pixel asks about one of its pixels.
  std::vector<size_t> piece;
  auto findPiece = [&](size_t seed) {
    piece.clear();
    piece.push_back(seed);
    kind[seed] |= kInPiece;
    for (size_t head = 0; head < piece.size(); ++head) {
      const size_t p = piece[head];
      for (uint32_t m = NeighbourMask(kind + p, sw, kStrongMark | kInPiece, kStrongMark); m != 0; m &= m - 1) {
        const size_t j = size_t(ptrdiff_t(p) + offsets[__builtin_ctz(m)]);
        kind[j] |= kInPiece;
        piece.push_back(j);
      }
    }
    if (piece.size() >= size_t(kShortestStrongPiece))
      for (size_t i : piece) kind[i] |= kAnchor;
  };
  auto isAnchor = [&](size_t j) {
    if ((kind[j] & (kStrongMark | kInPiece)) == kStrongMark) findPiece(j);
    return (kind[j] & kAnchor) != 0;
  };
  // From each weak pixel beside a strong one (the root: its strong
  // neighbours), breadth-first through weak pixels to the first strong
  // pixel that does not touch the root; the pixels on the way are a
  // stretch. A weak pixel whose strong neighbours fall apart into two
  // groups is a stretch of one pixel on its own.
  struct Visit {
    size_t pixel, from;
    int32_t depth;
  };
  // A stretch is a line; a search that spreads wider runs through a web of
  // texture, and ends there.
  constexpr size_t kLargestSearch = 4 * kLongestWeakStretch;
  std::vector<Visit> queue;
  queue.reserve(kLargestSearch + 8);
  size_t count = 0;
  // Most weak pixels (texture) have no strong neighbour and are skipped.
  ForWeakBesideStrong(kind, w, size_t(height), edge, [&](size_t start) {
    size_t root[8], rootSize = 0;
    for (uint32_t m = NeighbourMask(kind + start, sw, kStrongMark, kStrongMark); m != 0; m &= m - 1) {
      const size_t j = size_t(ptrdiff_t(start) + offsets[__builtin_ctz(m)]);
      if (isAnchor(j)) root[rootSize++] = j;
    }
    if (rootSize == 0) return;
    auto touchesRoot = [&](size_t p) {
      for (size_t r = 0; r < rootSize; ++r)
        if (Touch(p, root[r], sw)) return true;
      return false;
    };
    queue.assign(1, Visit{start, SIZE_MAX, 1});
    kind[start] |= kSeen;
    size_t found = SIZE_MAX;
    // The root's pixels, grown from the first along their own touching.
    uint32_t joined = 1;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t r = 0; r < rootSize; ++r)
        if (!(joined >> r & 1u))
          for (size_t q = 0; q < rootSize; ++q)
            if ((joined >> q & 1u) && Touch(root[r], root[q], sw)) {
              joined |= 1u << r;
              grew = true;
              break;
            }
    }
    if (joined != (1u << rootSize) - 1) found = 0;
    for (size_t head = 0; head < queue.size() && found == SIZE_MAX; ++head) {
      const Visit v = queue[head];
      // The strong neighbours and the weak ones not yet seen, in the
      // neighbours' order.
      const uint32_t strong = NeighbourMask(kind + v.pixel, sw, kStrongMark, kStrongMark);
      const uint32_t weak = NeighbourMask(kind + v.pixel, sw, kClass | kStrongMark | kSeen, edge);
      for (uint32_t m = strong | weak; m != 0; m &= m - 1) {
        const auto n = uint32_t(__builtin_ctz(m));
        const size_t j = size_t(ptrdiff_t(v.pixel) + offsets[n]);
        if (strong >> n & 1u) {
          if (isAnchor(j) && !touchesRoot(j)) {
            found = head;
            break;
          }
        } else if (v.depth < kLongestWeakStretch && queue.size() < kLargestSearch) {
          kind[j] |= kSeen;
          queue.push_back(Visit{j, head, v.depth + 1});
        }
      }
    }
    for (const Visit& v : queue) kind[v.pixel] &= uint8_t(~kSeen);
    for (size_t k = found; k != SIZE_MAX; k = queue[k].from) {
      const size_t i = queue[k].pixel;
      if (kind[i] & kRaised) continue;
      kind[i] |= kRaised;
      ++count;
      Raise(a, b, i, level);
      Raise(a, b, i + 1, level);
      Raise(a, b, i + w, level);
    }
  });
  // The marks off again, sixteen bytes at a time.
  const __m128i classBits = _mm_set1_epi8(char(kClass));
  size_t i = 0;
  for (; i + 16 <= area; i += 16)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(kind + i), _mm_and_si128(LoadLanes(kind + i), classBits));
  for (; i < area; ++i) kind[i] &= kClass;
  return count;
}

}  // namespace zembor
