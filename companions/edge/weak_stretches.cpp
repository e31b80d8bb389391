#include "weak_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "edge_tracing.h"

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

// Per pixel: its kind, and marks of the passes below.
enum : uint8_t { kOther = 0, kWeakEdge = 1, kStrongEdge = 2, kKind = 3, kAnchor = 4, kInPiece = 8, kSeen = 16, kRaised = 32 };

}  // namespace

size_t RaiseWeakStretches(const std::vector<uint8_t>& classes, uint8_t edge, int32_t width,
                          int32_t height, uint8_t* a, uint8_t* b, int32_t largest2, float level) {
  if (width < 3 || height < 3) return 0;
  const size_t area = size_t(width) * size_t(height);
  const auto w = size_t(width);
  // Strong: a crack of the pixel reaches the path stage's strong level (the
  // largest magnitude, truncated as it reads it, / 2.35), compared squared.
  const auto strongLevel = int32_t(std::ceil(float(LargestMagnitude(largest2)) / 2.35f));
  const int32_t strong2 = strongLevel * strongLevel;
  // Edge pixels are few: the passes below walk their list, found sixteen
  // bytes at a time.
  std::vector<size_t> edges;
  for (size_t i = NextWith(classes.data(), 0, area, edge); i < area; i = NextWith(classes.data(), i + 1, area, edge))
    if (classes[i] == edge) edges.push_back(i);
  std::vector<uint8_t> kind(area, kOther);
  for (size_t i : edges) {
    const bool strong = Length2(a, b, i) >= strong2 || Length2(a, b, i + 1) >= strong2 || Length2(a, b, i + w) >= strong2;
    kind[i] = strong ? kStrongEdge : kWeakEdge;
  }

  const ptrdiff_t offsets[8] = {-ptrdiff_t(w) - 1, -ptrdiff_t(w), -ptrdiff_t(w) + 1, -1, 1,
                                ptrdiff_t(w) - 1,  ptrdiff_t(w),  ptrdiff_t(w) + 1};
  // Strong pieces shorter than kShortestStrongPiece (specks of texture that
  // happen to pass the strong level) anchor no stretch: texture between
  // them stays weak.
  {
    std::vector<size_t> piece, stack;
    for (size_t seed : edges) {
      if ((kind[seed] & kKind) != kStrongEdge || (kind[seed] & kInPiece)) continue;
      piece.clear();
      stack.assign(1, seed);
      kind[seed] |= kInPiece;
      while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        piece.push_back(i);
        for (ptrdiff_t o : offsets) {
          const size_t j = size_t(ptrdiff_t(i) + o);
          if ((kind[j] & kKind) == kStrongEdge && !(kind[j] & kInPiece)) {
            kind[j] |= kInPiece;
            stack.push_back(j);
          }
        }
      }
      if (piece.size() >= size_t(kShortestStrongPiece))
        for (size_t i : piece) kind[i] |= kAnchor;
    }
  }
  auto chebyshev = [w](size_t p, size_t q) {
    return std::max(std::abs(int32_t(p % w) - int32_t(q % w)), std::abs(int32_t(p / w) - int32_t(q / w)));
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
  size_t count = 0;
  for (size_t start : edges) {
    if ((kind[start] & kKind) != kWeakEdge) continue;
    size_t root[8], rootSize = 0;
    for (ptrdiff_t o : offsets)
      if (kind[size_t(ptrdiff_t(start) + o)] & kAnchor) root[rootSize++] = size_t(ptrdiff_t(start) + o);
    if (rootSize == 0) continue;
    auto touchesRoot = [&](size_t p) {
      for (size_t r = 0; r < rootSize; ++r)
        if (chebyshev(p, root[r]) <= 1) return true;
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
            if ((joined >> q & 1u) && chebyshev(root[r], root[q]) <= 1) {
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
        if ((kind[j] & kAnchor) && !touchesRoot(j)) {
          found = head;
          break;
        }
        if ((kind[j] & (kKind | kSeen)) == kWeakEdge && v.depth < kLongestWeakStretch &&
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
  return count;
}

}  // namespace zembor
