// The stroke text both the command line and stroke files take, and the
// header's MorvendNodesFromChain that every host uses between calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "morvend.h"
#include "options.h"
#include "reference_host.h"

namespace morvend {
namespace {

TEST(StrokeText, CommasBlanksOrBothAndNothingElse) {
  const struct {
    const char* text;
    bool parses;
  } cases[] = {
      {"198,64,298,60", true},    {"198 64 298 60", true},  {"198, 64, 298, 60", true}, {"\t198 64\t298 60 \r", true},
      {"-3,4,5,-6", true},        {"198,64,298", false},    {"198,64,298,60,1", false}, {"198,,64,298,60", false},
      {"198;64;298;60", false},   {"1.5,2,3,4", false},     {"198 64 fifty 60", false}, {"", false},
      {"99999999999,0,1,1", false},
  };
  for (const auto& k : cases) {
    tool::Stroke s{};
    EXPECT_EQ(tool::ParseStroke(k.text, s), k.parses) << k.text;
  }
  tool::Stroke s{};
  ASSERT_TRUE(tool::ParseStroke("198, 64,298 60", s));
  EXPECT_EQ(s.start.x, 198);
  EXPECT_EQ(s.start.y, 64);
  EXPECT_EQ(s.end.x, 298);
  EXPECT_EQ(s.end.y, 60);
}

TEST(NodesFromChain, AnchorsWithTheirHandlesAndTheEndsOnTheirAnchors) {
  EXPECT_TRUE(MorvendNodesFromChain({}).empty());
  const std::vector<Point2d> chain{{0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 10}, {11, 12}};
  const PathVector nodes = MorvendNodesFromChain(chain);
  ASSERT_EQ(nodes.size(), 3u);
  const double expected[3][6] = {{0, 0, 0, 0, 1, 2}, {3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 11, 12}};
  for (size_t k = 0; k < nodes.size(); ++k) {
    const PathNode& n = nodes[k];
    const double got[6] = {n.inHandle.x, n.inHandle.y, n.anchor.x, n.anchor.y, n.outHandle.x, n.outHandle.y};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], expected[k][i]) << "node " << k << ", value " << i;
    EXPECT_EQ(n.nodeFlag, 0);
  }
  // Back to the chain the reference host builds from nodes: the same points.
  const std::vector<Point2d> again = host::ChainFromNodes(nodes);
  ASSERT_EQ(again.size(), chain.size());
  for (size_t i = 0; i < chain.size(); ++i) EXPECT_TRUE(again[i].x == chain[i].x && again[i].y == chain[i].y) << i;
  // Points past the last whole segment are not nodes' handles.
  EXPECT_EQ(MorvendNodesFromChain({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}).back().outHandle.x, 3);
}

}  // namespace
}  // namespace morvend
