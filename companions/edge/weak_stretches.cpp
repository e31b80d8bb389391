#include "weak_stretches.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zembor {
namespace {

int32_t Length2(const uint8_t* a, const uint8_t* b, size_t i) {
  return int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i];
}

// The largest crack magnitude of the planes as the path stage reads it
// (truncated, at most 255).
int32_t LargestMagnitude(const uint8_t* a, const uint8_t* b, size_t count) {
  int32_t largest2 = 0;
  for (size_t i = 0; i < count; ++i) largest2 = std::max(largest2, Length2(a, b, i));
  return std::min(255, int32_t(std::sqrt(double(largest2))));
}

void Raise(uint8_t* a, uint8_t* b, size_t i, float level) {
  const float fa = a[i], fb = b[i];
  const float length = std::sqrt(fa * fa + fb * fb);
  if (length <= 0 || length >= level) return;
  const float f = level / length;
  a[i] = uint8_t(std::min(255.0f, fa * f + 0.5f));
  b[i] = uint8_t(std::min(255.0f, fb * f + 0.5f));
}

enum : uint8_t { kOther = 0, kWeakEdge = 1, kStrongEdge = 2 };

}  // namespace

size_t RaiseWeakStretches(const std::vector<uint8_t>& classes, uint8_t edge, int32_t width,
                          int32_t height, uint8_t* a, uint8_t* b, float level) {
  if (width < 3 || height < 3) return 0;
  const size_t area = size_t(width) * size_t(height);
  const auto w = size_t(width);
  // Strong: a crack of the pixel reaches the path stage's strong level (the
  // largest magnitude, truncated as it reads it, / 2.35), compared squared.
  const auto strongLevel = int32_t(std::ceil(float(LargestMagnitude(a, b, area)) / 2.35f));
  const int32_t strong2 = strongLevel * strongLevel;
  std::vector<uint8_t> kind(area, kOther);
  for (size_t i = 0; i < area; ++i)
    if (classes[i] == edge)
      kind[i] = (Length2(a, b, i) >= strong2 || Length2(a, b, i + 1) >= strong2 || Length2(a, b, i + w) >= strong2)
                    ? kStrongEdge
                    : kWeakEdge;

  const ptrdiff_t offsets[8] = {-ptrdiff_t(w) - 1, -ptrdiff_t(w), -ptrdiff_t(w) + 1, -1, 1,
                                ptrdiff_t(w) - 1,  ptrdiff_t(w),  ptrdiff_t(w) + 1};
  // Strong pieces shorter than kShortestStrongPiece (specks of texture that
  // happen to pass the strong level) anchor no stretch: texture between
  // them stays weak.
  std::vector<uint8_t> anchors(area, 0);
  {
    std::vector<size_t> piece, stack;
    std::vector<uint8_t> done(area, 0);
    for (size_t seed = 0; seed < area; ++seed) {
      if (kind[seed] != kStrongEdge || done[seed]) continue;
      piece.clear();
      stack.assign(1, seed);
      done[seed] = 1;
      while (!stack.empty()) {
        const size_t i = stack.back();
        stack.pop_back();
        piece.push_back(i);
        for (ptrdiff_t o : offsets) {
          const size_t j = size_t(ptrdiff_t(i) + o);
          if (kind[j] == kStrongEdge && !done[j]) {
            done[j] = 1;
            stack.push_back(j);
          }
        }
      }
      if (piece.size() >= size_t(kShortestStrongPiece))
        for (size_t i : piece) anchors[i] = 1;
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
  std::vector<Visit> queue;
  std::vector<uint8_t> seen(area, 0);
  std::vector<uint8_t> raised(area, 0);
  size_t count = 0;
  for (size_t start = 0; start < area; ++start) {
    if (kind[start] != kWeakEdge) continue;
    size_t root[8], rootSize = 0;
    for (ptrdiff_t o : offsets)
      if (anchors[size_t(ptrdiff_t(start) + o)]) root[rootSize++] = size_t(ptrdiff_t(start) + o);
    if (rootSize == 0) continue;
    auto touchesRoot = [&](size_t p) {
      for (size_t r = 0; r < rootSize; ++r)
        if (chebyshev(p, root[r]) <= 1) return true;
      return false;
    };
    queue.assign(1, Visit{start, SIZE_MAX, 1});
    seen[start] = 1;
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
        if (anchors[j] && !touchesRoot(j)) {
          found = head;
          break;
        }
        if (kind[j] == kWeakEdge && !seen[j] && v.depth < kLongestWeakStretch) {
          seen[j] = 1;
          queue.push_back(Visit{j, head, v.depth + 1});
        }
      }
    }
    for (const Visit& v : queue) seen[v.pixel] = 0;
    for (size_t k = found; k != SIZE_MAX; k = queue[k].from) {
      const size_t i = queue[k].pixel;
      if (raised[i]) continue;
      raised[i] = 1;
      ++count;
      Raise(a, b, i, level);
      Raise(a, b, i + 1, level);
      Raise(a, b, i + w, level);
    }
  }
  return count;
}

}  // namespace zembor
