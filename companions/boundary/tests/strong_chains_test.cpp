#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "scenes.h"
#include "strong_chains.h"
#include "zembor_edge.h"

namespace boundary {
namespace {

// Responses of (a, b) everywhere, one pixel of (255, 0) as the planes'
// largest, and a fine gradient of (gx, gy) everywhere.
struct Fixture {
  ResponsePlanes responses;
  Gradient fine;
  Fixture(int32_t w, int32_t h, uint8_t a, uint8_t b, float gx, float gy)
      : responses{BytePlane(w, h, a), BytePlane(w, h, b)},
        fine{FloatPlane(w, h, gx), FloatPlane(w, h, gy), FloatPlane(w, h, std::hypot(gx, gy))} {
    responses.a.At(0, 0) = 255, responses.b.At(0, 0) = 0;
  }
};

// The magnitude the path stage reads at a pixel: sqrt(a^2 + b^2), at most
// 255, truncated.
int32_t PathMagnitude(uint8_t a, uint8_t b) {
  return int32_t(std::min(255.0, std::sqrt(double(a) * a + double(b) * b)));
}

int32_t StrongLevel() { return int32_t(std::ceil(255.0f / kStrongCrackRatio)); }

bool ReadsStrong(const ResponsePlanes& r, int32_t x, int32_t y) {
  return PathMagnitude(r.a.At(x, y), r.b.At(x, y)) >= StrongLevel();
}

TEST(StrongAlongChains, AFaintDiagonalChainReadsStrongAlongACrackPathAndNothingElseChanges) {
  const BytePlane chains = test::MapOf({
      "..........",
      ".#........",
      "..#.......",
      "...#......",
      "....##....",
      "......#...",
      "..........",
  });
  const Fixture f(10, 7, 20, 20, 1.0f, 1.0f);
  const ResponsePlanes out = StrongAlongChains(f.responses, chains, f.fine, 1);
  int32_t lifted = 0;
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      if (chains.At(x, y)) {
        EXPECT_TRUE(ReadsStrong(out, x, y)) << x << "," << y;
      }
      if (out.a.At(x, y) != f.responses.a.At(x, y)) {
        ++lifted;
        EXPECT_EQ(out.a.At(x, y), out.b.At(x, y)) << "a gradient at 45 degrees keeps A equal to B";
      }
    }
  // Six chain pixels and one corner for each of the four diagonal steps:
  // every step of the chain can then be walked along strong pixels' cracks.
  EXPECT_EQ(lifted, 6 + 4);
  for (const auto& [x, y] : {std::pair{2, 1}, std::pair{3, 2}, std::pair{4, 3}, std::pair{6, 4}})
    EXPECT_TRUE(ReadsStrong(out, x, y) || ReadsStrong(out, x - 1, y + 1)) << x << "," << y;
  // Off the chains the responses stay as they were.
  EXPECT_EQ(out.a.At(8, 1), 20);
  EXPECT_EQ(out.a.At(0, 0), 255);
}

TEST(StrongAlongChains, KeepsTheBoundarysDirectionAndLeavesStrongPixelsAlone) {
  const BytePlane chains = test::MapOf({
      "......",
      ".####.",
      "......",
  });
  Fixture f(6, 3, 0, 0, 0.0f, 2.0f);  // a horizontal boundary: the vertical derivative
  f.responses.a.At(2, 1) = 200;
  const ResponsePlanes out = StrongAlongChains(f.responses, chains, f.fine, 1);
  for (const int32_t x : {1, 3, 4}) {
    EXPECT_EQ(out.a.At(x, 1), StrongLevel() + 1) << x;
    EXPECT_EQ(out.b.At(x, 1), 0) << x;
  }
  EXPECT_EQ(out.a.At(2, 1), 200);
}

TEST(StrongAlongChains, PlanesWithoutResponseStayEmpty) {
  const BytePlane chains = test::MapOf({"####"});
  const ResponsePlanes empty{BytePlane(4, 1), BytePlane(4, 1)};
  const Gradient fine{FloatPlane(4, 1), FloatPlane(4, 1), FloatPlane(4, 1)};
  const ResponsePlanes out = StrongAlongChains(empty, chains, fine, 1);
  for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(PathMagnitude(out.a.At(x, 0), out.b.At(x, 0)), 0);
}

// The vector corners and lift against the scalar ones, on seeded random
// planes: chain pixels at any density, responses weak and strong, gradients
// with either sign, flat (no gradient), and far from the lattice's
// directions; widths that leave every remainder of four listed pixels, and
// rows of one and more runs of sixteen.
TEST(StrongAlongChains, TheVectorLiftEqualsTheScalarOne) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> byte(0, 255), small(0, 40);
  std::uniform_real_distribution<float> gradient(-30.0f, 30.0f);
  std::bernoulli_distribution flat(0.1), weak(0.7);
  for (const auto& [w, h] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{7, 5}, std::pair{16, 9}, std::pair{18, 4},
                             std::pair{33, 21}, std::pair{50, 7}})
    for (const double density : {0.1, 0.4, 0.9}) {
      std::bernoulli_distribution on(density);
      BytePlane chains(w, h);
      for (uint8_t& v : chains.values) v = on(random) ? 1 : 0;
      ResponsePlanes responses{BytePlane(w, h), BytePlane(w, h)};
      Gradient fine{FloatPlane(w, h), FloatPlane(w, h), FloatPlane(w, h)};
      for (size_t i = 0; i < chains.values.size(); ++i) {
        const bool low = weak(random);
        responses.a.values[i] = uint8_t(low ? small(random) : byte(random));
        responses.b.values[i] = uint8_t(low ? small(random) : byte(random));
        if (!flat(random)) fine.gx.values[i] = gradient(random), fine.gy.values[i] = gradient(random);
      }
      responses.a.values[0] = 255;
      for (const int32_t margin : {0, 1, 40}) {
        const ResponsePlanes fast = StrongAlongChains(responses, chains, fine, margin);
        const ResponsePlanes scalar = StrongAlongChainsScalar(responses, chains, fine, margin);
        const std::string name = std::to_string(w) + " x " + std::to_string(h) + ", density " +
                                 std::to_string(density) + ", margin " + std::to_string(margin);
        EXPECT_EQ(fast.a.values, scalar.a.values) << name;
        EXPECT_EQ(fast.b.values, scalar.b.values) << name;
      }
    }
}

}  // namespace
}  // namespace boundary
