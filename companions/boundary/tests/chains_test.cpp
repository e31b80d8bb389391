// Hysteresis and the chains' repairs, on small drawn maps.
#include <gtest/gtest.h>

#include "chains.h"
#include "scenes.h"

namespace boundary {
namespace {

using test::Rows;

TEST(TraceChains, KeepsWeakRidgesJoinedToStrongOnesAndDropsTheRest) {
  const BytePlane ridges = test::MapOf({
      "..........",
      ".#####....",
      "......###.",
      "..........",
      ".###......",
  });
  FloatPlane strength(10, 5, 5.0f);  // weak everywhere...
  strength.At(2, 1) = 20;            // ...but for one strong pixel on the upper chain
  const BytePlane chains = TraceChains(strength, ridges, {4, 10}, 3);
  EXPECT_EQ(Rows(chains), Rows({
                              "..........",
                              ".#####....",
                              "......###.",
                              "..........",
                              "..........",
                          }));
  // The same chain, too short for the minimum length.
  EXPECT_EQ(Rows(TraceChains(strength, ridges, {4, 10}, 9)), Rows(BytePlane(10, 5)));
  // A pixel below the low threshold breaks the chain.
  strength.At(6, 2) = 3;
  EXPECT_EQ(Rows(TraceChains(strength, ridges, {4, 10}, 1))[2], "..........");
  // A low threshold between two floats: a pixel just under it breaks the
  // chain, one at it does not.
  strength.At(6, 2) = 4;
  EXPECT_EQ(Rows(TraceChains(strength, ridges, {4.000000001, 10}, 1))[2], "..........");
  EXPECT_EQ(Rows(TraceChains(strength, ridges, {3.999999999, 10}, 1))[2], "......###.");
}

TEST(ThinChains, RemovesCornerPixelsOfDiagonalStepsAndKeepsLinesAndEnds) {
  const BytePlane steps = test::MapOf({
      ".......",
      ".##....",
      "..##...",
      "...##..",
      ".......",
  });
  // Where a line steps down a row, the pixels that only thicken it go.
  const BytePlane block = test::MapOf({
      "........",
      ".####...",
      "...####.",
      "........",
  });
  EXPECT_EQ(Rows(ThinChains(block)), Rows({
                                         "........",
                                         ".##.....",
                                         "...####.",
                                         "........",
                                     }));
  EXPECT_EQ(Rows(ThinChains(steps)), Rows({
                                         ".......",
                                         ".#.....",
                                         "..#....",
                                         "...##..",
                                         ".......",
                                     }));
  const BytePlane line = test::MapOf({".....", ".###.", "....."});
  EXPECT_EQ(Rows(ThinChains(line)), Rows(line));
}

TEST(CloseGaps, JoinsChainEndsFacingEachOtherAcrossShortGapsOnly) {
  struct Case {
    std::vector<const char*> before, after;
    int32_t reach;
  };
  const Case cases[] = {
      {{"............", ".###..####..", "............"}, {"............", ".#########..", "............"}, 2},
      {{"............", ".###...###..", "............"}, {"............", ".###...###..", "............"}, 2},
      {{"............", ".###...###..", "............"}, {"............", ".#########..", "............"}, 3},
      // Ends that point along a nearby chain, not at it, are left apart.
      {{".####.......", "............", ".####......."}, {".####.......", "............", ".####......."}, 2},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Rows(CloseGaps(test::MapOf(cases[i].before), cases[i].reach)), Rows(cases[i].after)) << "case " << i;
}

TEST(ExtendChainEnds, CarriesAChainAlongAFadedStretchOfItsRidgeToTheNextChain) {
  const BytePlane chains = test::MapOf({
      "..............",
      ".###......###.",
      "..............",
  });
  FloatPlane strength(14, 3, 0.0f);
  for (int32_t x = 1; x < 13; ++x) strength.At(x, 1) = 3;  // the faded stretch, under the low threshold
  strength.At(6, 0) = 2;                                     // a weaker ridge beside it is not taken
  EXPECT_EQ(Rows(ExtendChainEnds(chains, strength, 10, 1.0))[1], ".############.");
  // Too short a reach, or a floor above the stretch: a walk that meets no chain is dropped.
  EXPECT_EQ(Rows(ExtendChainEnds(chains, strength, 3, 1.0)), Rows(chains));
  EXPECT_EQ(Rows(ExtendChainEnds(chains, strength, 10, 4.0)), Rows(chains));
}

TEST(WidenAlongStrength, BandsTheChainThroughStrongPixelsOnlyAndBridgesItsBreaks) {
  const BytePlane chains = test::MapOf({
      "..........",
      "..........",
      ".##....##.",
      "..........",
      "..........",
  });
  FloatPlane strength(10, 5, 0.0f);
  for (int32_t x = 1; x < 9; ++x) strength.At(x, 2) = strength.At(x, 3) = 5;  // the boundary, broken in the map
  strength.At(1, 0) = 5;                                                       // out of reach
  struct Case {
    int32_t radius;
    double floor, shareOfChain;
    std::vector<const char*> after;
  };
  // With a share of the chain's strength and without one (one bar for all).
  const Case cases[] = {
      {2, 2.0, 0.5, {"..........", "..........", ".########.", ".########.", ".........."}},
      {2, 2.0, 0.0, {"..........", "..........", ".########.", ".########.", ".........."}},
      {1, 2.0, 0.5, {"..........", "..........", ".###..###.", ".###..###.", ".........."}},
      {1, 2.0, 0.0, {"..........", "..........", ".###..###.", ".###..###.", ".........."}},
      {2, 6.0, 0.5, {"..........", "..........", ".##....##.", "..........", ".........."}},
      {2, 6.0, 0.0, {"..........", "..........", ".##....##.", "..........", ".........."}},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Rows(WidenAlongStrength(chains, strength, cases[i].radius, cases[i].floor, cases[i].shareOfChain)),
              Rows(cases[i].after))
        << "case " << i;
  // A flank that falls to a third of the chain's strength stays out.
  FloatPlane flank = strength;
  for (int32_t x = 1; x < 9; ++x) flank.At(x, 3) = 1.5;
  EXPECT_EQ(Rows(WidenAlongStrength(test::MapOf({"..........", "..........", ".########.", "..........", ".........."}), flank, 2, 1.0, 0.5)),
            Rows({"..........", "..........", ".########.", "..........", ".........."}));
}

TEST(DetachWeakBranches, CutsAWeakBranchLooseFromAStrongBoundary) {
  const BytePlane map = test::MapOf({
      "...........",
      "...........",
      "###########",
      ".....#.....",
      ".....#.....",
      ".....#.....",
      ".....#.....",
  });
  FloatPlane strength(11, 7, 40.0f);
  for (int32_t y = 3; y < 7; ++y) strength.At(5, y) = 5;  // the weak branch
  const BytePlane cut = DetachWeakBranches(map, strength, 0.35, 2, 6);
  EXPECT_EQ(Rows(cut)[2], "###########");
  EXPECT_EQ(Rows(cut)[3], "...........");
  EXPECT_EQ(Rows(cut)[4], "...........");
  EXPECT_EQ(Rows(cut)[5], ".....#.....");
  // A branch as strong as the boundary stays joined.
  EXPECT_EQ(Rows(DetachWeakBranches(map, FloatPlane(11, 7, 40.0f), 0.35, 2, 6)), Rows(map));
}

}  // namespace
}  // namespace boundary
