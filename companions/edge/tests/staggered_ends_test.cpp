// Joining chain ends that a sideways step of the ridge leaves beside each
// other, and leaving alone the ends that belong to different edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edge_tracing.h"
#include "staggered_ends.h"

namespace {

using zembor::kEdge;
using zembor::kNone;

struct Fixture {
  int32_t width = 0, height = 0;
  // Row by row, one class byte per pixel: pixel (x, y) lies at y * width + x, the index Render
  // reads back.
  std::vector<uint8_t> classes;
};

// '#' an edge pixel, anything else none; every row as wide as the first.
Fixture Parse(const std::vector<std::string>& rows) {
  // The width comes from the first row, so there must be at least one. A row of another length
  // would shift every pixel after it, and a short one would let Render read past the end.
  Fixture f;
  f.width = int32_t(rows.front().size());
  f.height = int32_t(rows.size());
  for (const std::string& row : rows)
    for (char c : row) f.classes.push_back(c == '#' ? kEdge : kNone);
  return f;
}

// The inverse of Parse for edges: a class other than kEdge shows as '.', so comparing pictures
// checks which pixels are edges and not what else a byte may hold.
std::vector<std::string> Render(const Fixture& f) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < f.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < f.width; ++x) row += f.classes[size_t(y * f.width + x)] == kEdge ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

struct Case {
  const char* what;
  std::vector<std::string> before;
  std::vector<std::string> after;  // empty when nothing is to be joined
};

TEST(JoinStaggeredEnds, JoinsARidgeThatStepsSidewaysOnly) {
  // In the first case the ends (7, 4) and (8, 2), as column and row, lie one column and two rows
  // apart, and the pixel (7, 3) joins them. Distance alone does not decide: the right-angle case
  // has its ends at (3, 4) and (5, 5), the same offset turned, and must stay as it is.
  const std::vector<Case> cases = {
      {"a ridge that jumps two rows",
       {"................",
        "................",
        "........#..#####",
        ".######..##.....",
        ".......#........",
        "................",
        "................"},
       {"................",
        "................",
        "........#..#####",
        ".#######.##.....",
        ".......#........",
        "................",
        "................"}},
      {"ends facing each other across one pixel (the gap closing's)",
       {"..........",
        "..........",
        "..........",
        ".####.###.",
        "..........",
        "..........",
        ".........."},
       {}},
      {"ends one step past each other at right angles",
       {"..........",
        "..........",
        "..#.......",
        "..#.......",
        "...#......",
        ".....####.",
        ".........."},
       {}},
      {"two chains that end side by side, pointing the same way",
       {"..........",
        "..........",
        "#######...",
        "..........",
        "#######...",
        "..........",
        ".........."},
       {}},
      {"a chain that ends beside the middle of another",
       {"..........",
        "..........",
        "..........",
        "##########",
        "..........",
        ".....#....",
        ".....#....",
        ".....#...."},
       {}},
  };
  for (const Case& c : cases) {
    Fixture f = Parse(c.before);
    // Works on f.classes in place, so the map rendered below is the joined one.
    const int32_t joined = zembor::JoinStaggeredEnds(f.width, f.height, f.classes);
    EXPECT_EQ(Render(f), c.after.empty() ? c.before : c.after) << c.what;
    // Expects exactly one join wherever an after picture is given; a case with two joins would
    // need its own count.
    EXPECT_EQ(joined, c.after.empty() ? 0 : 1) << c.what;
  }
}

}  // namespace
