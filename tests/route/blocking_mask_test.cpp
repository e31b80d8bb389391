#include <gtest/gtest.h>

#include <vector>

#include "reference_host.h"
#include "route/blocking_mask.h"

namespace morvend {
namespace {

struct MaskFixture : ::testing::Test {
  void SetUp() override {
    context.allocator = &allocator;
    context.roiWidth = 40;
    context.roiHeight = 30;
    context.roiArea = 40 * 30;
  }
  void TearDown() override {
    held = ScopedByteImage();
    EXPECT_EQ(allocator.LeakReport(), "");
  }
  // Builds the mask into `held` (freeing the one before); `mask` views it.
  bool Build(const std::vector<IntPoint>& joinPoints, Point2d start) {
    held = ScopedByteImage();
    StageResult<ScopedByteImage> built = BuildBlockingMask(context, joinPoints, start);
    EXPECT_EQ(built.code, built ? kMorvendOk : kMorvendFailure);
    held = std::move(built.value);
    mask = held.get();
    return bool(built);
  }
  int32_t Blocked() const {
    int32_t n = 0;
    for (int32_t y = 0; y < mask.rowCount; ++y)
      for (int32_t x = 0; x < mask.rowLength; ++x) {
        EXPECT_LE(mask.At(x, y), 1);
        n += mask.At(x, y);
      }
    return n;
  }
  host::CountingAllocator allocator;
  SmearContext context;
  ScopedByteImage held;
  ByteImage mask;
};

TEST_F(MaskFixture, FlagsChooseTheKeepClearRadiusAndTheSquare) {
  const Point2d s{20, 15};
  struct Case {
    uint8_t greyEdges, detectorOption;
    IntPoint join;
    int32_t blocked;  // bytes set
  } cases[] = {
      {0, 0, {25, 20}, 1},   // d2 = 50: exactly the radius, blocked
      {0, 0, {27, 15}, 0},   // d2 = 49 < 50: open
      {0, 0, {27, 17}, 1},   // d2 = 53: blocks only itself
      {0, 0, {24, 20}, 0},   // d2 = 41 < 50: open
      {1, 0, {23, 18}, 1},   // d2 = 18 with the small radius: blocked, one pixel
      {1, 0, {24, 16}, 0},   // d2 = 17 < 18: open
      {0, 1, {23, 18}, 49},  // detectorOption 1: 7x7 squares
      {0, 1, {24, 16}, 0},
      {0, 2, {23, 18}, 1},   // other values: small radius, one pixel
      {0, 2, {26, 15}, 1},   // d2 = 36 >= 18
      {0, 1, {0, 0}, 16},    // the square folds onto the border: columns and rows 0..3
      {0, 1, {39, 29}, 16},
      {0, 1, {0, 15}, 28},   // column 0: columns 0..3 of rows 12..18
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& k = cases[i];
    context.greyEdges = k.greyEdges;
    context.detectorOption = k.detectorOption;
    ASSERT_TRUE(Build({k.join}, s)) << "case " << i;
    EXPECT_EQ(Blocked(), k.blocked) << "case " << i;
    if (k.blocked == 1) {
      EXPECT_EQ(mask.At(k.join.x, k.join.y), 1) << "case " << i;
    }
  }
}

TEST_F(MaskFixture, FoldedSquareCoversTheBorderColumn) {
  context.detectorOption = 1;
  ASSERT_TRUE(Build({{0, 15}}, {30, 15}));
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x)
      EXPECT_EQ(mask.At(x, y), (x <= 3 && y >= 12 && y <= 18) ? 1 : 0) << x << "," << y;
}

TEST_F(MaskFixture, NoJoinPointsLeaveEverythingOpen) {
  ASSERT_TRUE(Build({}, {5, 5}));
  EXPECT_EQ(Blocked(), 0);
}

TEST_F(MaskFixture, RefusedAllocationGivesNoMask) {
  for (int64_t k = 1; k <= 2; ++k) {  // the row table, then the block
    allocator.RefuseRequest(allocator.Requests() + k);
    EXPECT_FALSE(Build({{1, 1}}, {5, 5})) << k;
    EXPECT_FALSE(mask.Exists());
    EXPECT_EQ(allocator.LeakReport(), "") << k;
    allocator.RefuseRequest(0);
    ASSERT_TRUE(Build({{1, 1}}, {5, 5}));
  }
}

}  // namespace
}  // namespace morvend
