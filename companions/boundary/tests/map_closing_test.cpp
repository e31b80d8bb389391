/*
 * Checks two steps on the detector's maps and planes: closing narrow gaps in a chain map, and
 * giving empty pixels a least response. The first test compares maps as rows of text, so a failure
 * prints the picture.
 */
#include <gtest/gtest.h>

#include "map_closing.h"
#include "scenes.h"

namespace boundary {
namespace {

using test::Rows;

TEST(CloseSmallGaps, JoinsPiecesUpToTwiceTheRadiusApartAndKeepsTheOuterExtent) {
  // Two pieces four pixels apart on the border row, two five apart below,
  // and nothing within four rows of either pair.
  const BytePlane map = test::MapOf({
      "#####....#####......",
      "#####....#####......",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "...####.....####....",
  });
  // Radius 2 reaches two pixels in from each end, so columns 5 to 8 fill; in the lower pair the
  // middle column 9 stays out of reach.
  const std::vector<std::string> closed = Rows(CloseSmallGaps(map, 2));
  const std::vector<std::string> expected = Rows({
      "##############......",
      "##############......",
      "....................",
      "....................",
      "....................",
      "....................",
      "....................",
      "...####.....####....",
  });
  EXPECT_EQ(closed, expected) << "a gap of four closes, one of five stays; nothing grows along the border";
  EXPECT_EQ(Rows(CloseSmallGaps(map, 0)), Rows(map));
}

TEST(OpenEverywhere, GivesPixelsWithoutResponseTheLeastAndKeepsTheRest) {
  ResponsePlanes r{BytePlane(3, 1), BytePlane(3, 1)};
  r.a.At(1, 0) = 40;
  r.b.At(2, 0) = 7;
  const ResponsePlanes out = OpenEverywhere(r);
  EXPECT_EQ(out.a.At(0, 0), 1);
  EXPECT_EQ(out.b.At(0, 0), 1);
  EXPECT_EQ(out.a.At(1, 0), 40);
  // One response is enough to leave the pair as it is: (40, 0) must not become (40, 1).
  EXPECT_EQ(out.b.At(1, 0), 0);
  EXPECT_EQ(out.a.At(2, 0), 0);
  EXPECT_EQ(out.b.At(2, 0), 7);
}

}  // namespace
}  // namespace boundary
