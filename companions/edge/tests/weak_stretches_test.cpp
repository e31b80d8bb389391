// Raising weak stretches between strong edges, on hand-made maps and planes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

}  // namespace
}  // namespace zembor
