#include "weak_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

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
enum : uint8_t { kClass = 7, kStrong = 8, kAnchor = 16, kInPiece = 32, kSeen = 64, kRaised = 128, kMarks = 0xF8 };

// The edge pixels in row order, sixteen bytes compared at a time. A block
// with edges writes its indices without a check of capacity per pixel.
void ListEdges(const uint8_t* classes, size_t area, uint8_t edge, std::vector<size_t>& edges) {
  const __m128i spread = _mm_set1_epi8(char(edge));
  edges.resize(area / 32 + 16);
  size_t n = 0, i = 0;
  for (; i + 16 <= area; i += 16) {
    auto found = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(LoadLanes(classes + i), spread)));
    if (found == 0) continue;
    if (edges.size() < n + 16) edges.resize(2 * edges.size());
    for (size_t* out = edges.data(); found != 0; found &= found - 1) out[n++] = i + size_t(__builtin_ctz(found));
  }
  edges.resize(n);
  for (; i < area; ++i)
    if (classes[i] == edge) edges.push_back(i);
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
  // Edge pixels are few: the passes below walk their list.
  std::vector<size_t> edges;
  ListEdges(kind, area, edge, edges);
  for (size_t i : edges) {
    const bool strong = Length2(a, b, i) >= strong2 || Length2(a, b, i + 1) >= strong2 || Length2(a, b, i + w) >= strong2;
    if (strong) kind[i] |= kStrong;
  }
  auto isWeak = [&](size_t i) { return (kind[i] & (kClass | kStrong)) == edge; };

  const ptrdiff_t offsets[8] = {-ptrdiff_t(w) - 1, -ptrdiff_t(w), -ptrdiff_t(w) + 1, -1, 1,
                                ptrdiff_t(w) - 1,  ptrdiff_t(w),  ptrdiff_t(w) + 1};
  // Strong pieces shorter than kShortestStrongPiece (specks of texture that
  // happen to pass the strong level) anchor no stretch: texture between
  // them stays weak. Only a piece beside a weak pixel can anchor one: each
  // is found the first time a weak pixel asks about one of its pixels.
  std::vector<size_t> piece;
  auto isAnchor = [&](size_t seed) {
    if ((kind[seed] & (kStrong | kInPiece)) == kStrong) {
      piece.clear();
      piece.push_back(seed);
      kind[seed] |= kInPiece;
      for (size_t head = 0; head < piece.size(); ++head)
        for (ptrdiff_t o : offsets) {
          const size_t j = size_t(ptrdiff_t(piece[head]) + o);
          if ((kind[j] & (kStrong | kInPiece)) == kStrong) {
            kind[j] |= kInPiece;
            piece.push_back(j);
          }
        }
      if (piece.size() >= size_t(kShortestStrongPiece))
        for (size_t i : piece) kind[i] |= kAnchor;
    }
    return (kind[seed] & kAnchor) != 0;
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
  const auto sw = ptrdiff_t(w);
  for (size_t start : edges) {
    if (!isWeak(start)) continue;
    // Most weak pixels (texture) have no strong neighbour at all.
    const uint8_t* k = kind + start;
    if (((k[-sw - 1] | k[-sw] | k[-sw + 1] | k[-1] | k[1] | k[sw - 1] | k[sw] | k[sw + 1]) & kStrong) == 0) continue;
    size_t root[8], rootSize = 0;
    for (ptrdiff_t o : offsets)
      if (isAnchor(size_t(ptrdiff_t(start) + o))) root[rootSize++] = size_t(ptrdiff_t(start) + o);
    if (rootSize == 0) continue;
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
      for (ptrdiff_t o : offsets) {
        const size_t j = size_t(ptrdiff_t(v.pixel) + o);
        if (isAnchor(j) && !touchesRoot(j)) {
          found = head;
          break;
        }
        if ((kind[j] & (kClass | kStrong | kSeen)) == edge && v.depth < kLongestWeakStretch &&
            queue.size() < kLargestSearch) {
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
  }
  for (size_t i : edges) kind[i] &= uint8_t(~kMarks);
  return count;
}

}  // namespace zembor
