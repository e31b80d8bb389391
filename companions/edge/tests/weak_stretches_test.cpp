// Raising weak stretches between strong edges, on hand-made maps and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "weak_stretches.h"

namespace zembor {
namespace {

constexpr uint8_t kEdgeClass = 3;
constexpr int32_t kW = 60, kH = 30;

struct Fixture {
  std::vector<uint8_t> classes = std::vector<uint8_t>(kW * kH, 0);
  std::vector<uint8_t> a = std::vector<uint8_t>(kW * kH, 0), b = std::vector<uint8_t>(kW * kH, 0);
  // An edge pixel whose cracks (at it, right of it, below it) read `v`
  // across a horizontal line (a) with a little of the other direction (b).
  void Edge(int32_t x, int32_t y, uint8_t v) {
    classes[size_t(y * kW + x)] = kEdgeClass;
    for (int32_t i : {y * kW + x, y * kW + x + 1, (y + 1) * kW + x}) {
      a[size_t(i)] = std::max(a[size_t(i)], v);
      b[size_t(i)] = std::max(b[size_t(i)], uint8_t(v / 8));
    }
  }
  // The planes' largest a^2 + b^2, as the detector hands it over.
  int32_t Largest2() const {
    int32_t largest2 = 0;
    for (size_t i = 0; i < a.size(); ++i) largest2 = std::max(largest2, int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i]);
    return largest2;
  }
  double Magnitude(int32_t x, int32_t y) const {
    const size_t i = size_t(y * kW + x);
    return std::hypot(double(a[i]), double(b[i]));
  }
};

TEST(RaiseWeakStretches, RaisesTheFadeOfALineAndNothingElse) {
  // The fade's first and last pixels read strong already: their outer
  // cracks are the strong neighbours' (a pixel's right and bottom cracks
  // lie at the pixels after and below it). So a fade of n pixels holds
  // n - 2 weak ones.
  struct Case {
    int32_t fadeLength;
    bool raised;
  };
  const Case cases[] = {{3, true}, {8, true}, {kLongestWeakStretch + 2, true}, {kLongestWeakStretch + 6, false}};
  for (const Case& c : cases) {
    Fixture f;
    // Row 10: strong from x = 2, weak for fadeLength pixels from x = 10, strong again after.
    const int32_t fadeEnd = 10 + c.fadeLength;
    for (int32_t x = 2; x < fadeEnd + 8; ++x) f.Edge(x, 10, x >= 10 && x < fadeEnd ? 40 : 220);
    // A weak branch hanging off the line at x = 5 (rows 11-16), and a weak
    // line with no strong edge near it (row 25).
    for (int32_t y = 11; y <= 16; ++y) f.Edge(5, y, 40);
    for (int32_t x = 10; x < 30; ++x) f.Edge(x, 25, 40);
    const std::vector<uint8_t> before = f.a;
    const double strong = std::trunc(std::hypot(220.0, 220.0 / 8)) / 2.35;
    auto weakInFade = [&] {
      int32_t n = 0;
      for (int32_t x = 11; x < fadeEnd - 1; ++x) n += f.Magnitude(x, 10) < strong;
      return n;
    };
    ASSERT_EQ(weakInFade(), c.fadeLength - 2);
    const size_t count = RaiseWeakStretches(f.classes, kEdgeClass, kW, kH, f.a.data(), f.b.data(), f.Largest2(), kRaisedLevel);
    EXPECT_EQ(count, c.raised ? size_t(c.fadeLength - 2) : 0u) << "fade " << c.fadeLength;
    EXPECT_EQ(weakInFade(), c.raised ? 0 : c.fadeLength - 2) << "fade " << c.fadeLength;
    for (int32_t y = 12; y <= 16; ++y) EXPECT_LT(f.Magnitude(5, y), strong) << "branch row " << y;
    for (int32_t x = 10; x < 30; ++x) EXPECT_EQ(f.a[size_t(25 * kW + x)], before[size_t(25 * kW + x)]) << "lone line x " << x;
  }
}

// The pass as its header describes it, with a byte of kind per pixel and
// plain coordinates.
size_t PlainRaise(const std::vector<uint8_t>& classes, int32_t w, int32_t h, std::vector<uint8_t>& a,
                  std::vector<uint8_t>& b, float level) {
  const size_t area = size_t(w) * size_t(h);
  auto length2 = [&](size_t i) { return int32_t(a[i]) * a[i] + int32_t(b[i]) * b[i]; };
  int32_t largest2 = 0;
  for (size_t i = 0; i < area; ++i) largest2 = std::max(largest2, length2(i));
  const auto strongLevel = int32_t(std::ceil(float(std::min(255, int32_t(std::sqrt(double(largest2))))) / 2.35f));
  enum { kNot, kWeak, kStrong };
  std::vector<int> kind(area, kNot), piece(area, -1);
  for (size_t i = 0; i < area; ++i)
    if (classes[i] == kEdgeClass) {
      const bool strong = std::max({length2(i), length2(i + 1), length2(i + size_t(w))}) >= strongLevel * strongLevel;
      kind[i] = strong ? kStrong : kWeak;
    }
  auto neighbours = [&](size_t p) {
    std::vector<size_t> out;
    for (int32_t dy = -1; dy <= 1; ++dy)
      for (int32_t dx = -1; dx <= 1; ++dx)
        if (dx != 0 || dy != 0) out.push_back(size_t(ptrdiff_t(p) + dy * w + dx));
    return out;
  };
  auto touch = [&](size_t p, size_t q) {
    return std::abs(int32_t(p % size_t(w)) - int32_t(q % size_t(w))) <= 1 &&
           std::abs(int32_t(p / size_t(w)) - int32_t(q / size_t(w))) <= 1;
  };
  // Strong pieces, labelled; a long enough one anchors.
  std::vector<size_t> sizes;
  for (size_t s = 0; s < area; ++s) {
    if (kind[s] != kStrong || piece[s] >= 0) continue;
    std::vector<size_t> stack{s};
    piece[s] = int(sizes.size());
    size_t n = 0;
    while (!stack.empty()) {
      const size_t p = stack.back();
      stack.pop_back();
      ++n;
      for (size_t q : neighbours(p))
        if (kind[q] == kStrong && piece[q] < 0) piece[q] = int(sizes.size()), stack.push_back(q);
    }
    sizes.push_back(n);
  }
  auto anchor = [&](size_t p) { return kind[p] == kStrong && sizes[size_t(piece[p])] >= size_t(kShortestStrongPiece); };
  std::vector<bool> raised(area, false);
  size_t count = 0;
  for (size_t start = 0; start < area; ++start) {
    if (kind[start] != kWeak) continue;
    std::vector<size_t> root;
    for (size_t q : neighbours(start))
      if (anchor(q)) root.push_back(q);
    if (root.empty()) continue;
    auto touchesRoot = [&](size_t p) {
      return std::any_of(root.begin(), root.end(), [&](size_t r) { return touch(p, r); });
    };
    // The root apart: its pixels fall into more than one touching group.
    std::vector<bool> joined(root.size(), false);
    joined[0] = true;
    for (bool grew = true; grew;) {
      grew = false;
      for (size_t r = 0; r < root.size(); ++r)
        for (size_t q = 0; q < root.size() && !joined[r]; ++q)
          if (joined[q] && touch(root[r], root[q])) joined[r] = grew = true;
    }
    struct Visit {
      size_t pixel, from;
      int32_t depth;
    };
    std::vector<Visit> queue{{start, SIZE_MAX, 1}};
    std::vector<bool> seen(area, false);
    seen[start] = true;
    size_t found = std::find(joined.begin(), joined.end(), false) != joined.end() ? 0 : SIZE_MAX;
    for (size_t head = 0; head < queue.size() && found == SIZE_MAX; ++head) {
      const Visit v = queue[head];
      for (size_t q : neighbours(v.pixel)) {
        if (anchor(q) && !touchesRoot(q)) {
          found = head;
          break;
        }
        if (kind[q] == kWeak && !seen[q] && v.depth < kLongestWeakStretch &&
            queue.size() < 4 * size_t(kLongestWeakStretch)) {
          seen[q] = true;
          queue.push_back({q, head, v.depth + 1});
        }
      }
    }
    for (size_t k = found; k != SIZE_MAX; k = queue[k].from) {
      const size_t i = queue[k].pixel;
      if (raised[i]) continue;
      raised[i] = true;
      ++count;
      for (size_t c : {i, i + 1, i + size_t(w)}) {
        const float fa = a[c], fb = b[c], length = std::sqrt(fa * fa + fb * fb);
        if (length <= 0 || length >= level) continue;
        a[c] = uint8_t(std::min(255.0f, fa * (level / length) + 0.5f));
        b[c] = uint8_t(std::min(255.0f, fb * (level / length) + 0.5f));
      }
    }
  }
  return count;
}

TEST(RaiseWeakStretches, MatchesAPlainPassOnRandomMaps) {
  struct Case {
    int32_t width, height;
    double edges, strong;  // shares of edge pixels, and of strong cracks
  };
  const Case cases[] = {{3, 3, 1.0, 0.5},     {17, 9, 0.5, 0.3}, {64, 48, 0.3, 0.2},
                        {101, 77, 0.45, 0.1}, {90, 60, 0.6, 0.4}};
  std::mt19937 random(29);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  size_t raisedInAll = 0;
  for (size_t c = 0; c < std::size(cases); ++c)
    for (int32_t round = 0; round < 20; ++round) {
      const Case& k = cases[c];
      const size_t area = size_t(k.width) * size_t(k.height);
      std::vector<uint8_t> classes(area, 0), a(area), b(area);
      // Edge pixels in runs along rows and columns, so that lines and
      // pieces form; other classes below 8 between them.
      for (int32_t y = 1; y + 1 < k.height; ++y)
        for (int32_t x = 1; x + 1 < k.width; ++x)
          classes[size_t(y * k.width + x)] = unit(random) < k.edges ? kEdgeClass : uint8_t(unit(random) * 3) * 2;
      for (size_t i = 0; i < area; ++i) {
        const bool strong = unit(random) < k.strong;
        a[i] = uint8_t(unit(random) * (strong ? 255 : 80));
        b[i] = uint8_t(unit(random) * (strong ? 120 : 40));
      }
      std::vector<uint8_t> plainA = a, plainB = b;
      const std::vector<uint8_t> before = classes;
      const size_t plainCount = PlainRaise(classes, k.width, k.height, plainA, plainB, kRaisedLevel);
      Fixture largest;
      largest.a = a, largest.b = b;
      const size_t count =
          RaiseWeakStretches(classes, kEdgeClass, k.width, k.height, a.data(), b.data(), largest.Largest2(), kRaisedLevel);
      EXPECT_EQ(count, plainCount) << "case " << c << " round " << round;
      EXPECT_EQ(a, plainA) << "case " << c << " round " << round;
      EXPECT_EQ(b, plainB) << "case " << c << " round " << round;
      EXPECT_EQ(classes, before) << "case " << c << " round " << round;
      raisedInAll += plainCount;
    }
  // The maps hold stretches to raise, not only pixels left alone.
  EXPECT_GT(raisedInAll, 1000u);
}

}  // namespace
}  // namespace zembor
