// The response planes smoothed along each edge.
#include <gtest/gtest.h>

#include "along_edges.h"

namespace boundary {
namespace {

// Responses of 100 everywhere, the fine gradient (gx, gy) everywhere.
struct Scene {
  ResponsePlanes responses{BytePlane(7, 7, uint8_t(100)), BytePlane(7, 7, uint8_t(100))};
  Gradient fine{FloatPlane(7, 7), FloatPlane(7, 7), FloatPlane(7, 7)};
  Scene(float gx, float gy) {
    for (float& v : fine.gx.values) v = gx;
    for (float& v : fine.gy.values) v = gy;
  }
};

// A lone high response on a horizontal edge is shared with its neighbours
// along the edge, not with those across it; on a diagonal edge with the
// diagonal ones.
TEST(SmoothAlongEdges, AveragesWithTheTwoNeighboursAlongTheEdge) {
  struct Case {
    float gx, gy;
    int32_t alongX, alongY, acrossX, acrossY;
  };
  for (const Case& c : {Case{0, 40, 1, 0, 0, 1}, Case{40, 0, 0, 1, 1, 0}, Case{30, 30, 1, -1, 1, 1},
                        Case{-30, 30, 1, 1, 1, -1}}) {
    Scene scene(c.gx, c.gy);
    scene.responses.a.At(3, 3) = 190;
    const ResponsePlanes out = SmoothAlongEdges(scene.responses, scene.fine);
    EXPECT_EQ(out.a.At(3, 3), 130) << c.gx << ", " << c.gy;  // (190 + 100 + 100) / 3
    EXPECT_EQ(out.a.At(3 + c.alongX, 3 + c.alongY), 130) << c.gx << ", " << c.gy;
    EXPECT_EQ(out.a.At(3 - c.alongX, 3 - c.alongY), 130) << c.gx << ", " << c.gy;
    EXPECT_EQ(out.a.At(3 + c.acrossX, 3 + c.acrossY), 100) << c.gx << ", " << c.gy;
    EXPECT_EQ(out.b.At(3, 3), 100);
  }
}

TEST(SmoothAlongEdges, LeavesPixelsWithoutAGradientOrAResponseAndKeepsOpenCracksOpen) {
  Scene flat(0, 0);
  flat.responses.a.At(3, 3) = 190;
  EXPECT_EQ(SmoothAlongEdges(flat.responses, flat.fine).a.values, flat.responses.a.values);
  Scene edge(0, 40);
  for (uint8_t& v : edge.responses.a.values) v = 0;
  for (uint8_t& v : edge.responses.b.values) v = 0;
  edge.responses.a.At(2, 3) = 1;  // beside a crack that is closed
  edge.responses.b.At(3, 3) = 0;
  edge.responses.a.At(3, 3) = 0;
  const ResponsePlanes out = SmoothAlongEdges(edge.responses, edge.fine);
  EXPECT_EQ(out.a.At(3, 3), 0);  // no response at all: left alone
  EXPECT_EQ(out.a.At(2, 3), 1);  // (0 + 1 + 0) / 3 rounds to 0, and an open crack stays open
}

}  // namespace
}  // namespace boundary
