#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "contour/follow_contour.h"
#include "contour_fixture.h"

namespace morvend {
namespace {

using test::ContourFixture;

using StageRun = StageResult<ContourResult>;

// `start` and `end` relative to the ROI, as setup leaves them.
StageRun Follow(ContourFixture& f, IntPoint start, IntPoint end) {
  f.context.roiStrokeStart = start;
  f.context.roiStrokeEnd = end;
  return FollowContour(f.context, f.edgeMap);
}

// Exact comparison of doubles works because the points are whole pixel positions.
bool Contains(const std::vector<Point2d>& points, double x, double y) {
  return std::any_of(points.begin(), points.end(), [&](Point2d p) { return p.x == x && p.y == y; });
}

// A failed stage hands on no contour: no points, both anchors at 0.
void ExpectNoContour(const StageRun& run) {
  EXPECT_TRUE(ContourPoints(run.value).empty());
  EXPECT_EQ(run.value.snapStart.x, 0);
  EXPECT_EQ(run.value.snapStart.y, 0);
  EXPECT_EQ(run.value.snapEnd.x, 0);
  EXPECT_EQ(run.value.snapEnd.y, 0);
}

TEST(FollowContour, ChoosesTheRegionNearBothEndsOnTheFirstAttempt) {
  ContourFixture f(60, 40);
  f.Line(15, 45, 20);
  f.Line(10, 20, 25);  // near the start only
  const std::vector<uint8_t> before = f.EdgeBytes();
  const StageRun run = Follow(f, {15, 22}, {45, 18});
  ASSERT_EQ(run.code, kMorvendOk);
  EXPECT_EQ(ContourPoints(run.value).size(), 31u);  // also the pixels outside both windows
  EXPECT_TRUE(Contains(ContourPoints(run.value), 30, 20));
  EXPECT_EQ(run.value.snapStart.x, 15);
  EXPECT_EQ(run.value.snapStart.y, 20);
  EXPECT_EQ(run.value.snapEnd.x, 45);
  EXPECT_EQ(run.value.snapEnd.y, 20);
  EXPECT_EQ(f.EdgeBytes(), before);  // no dilation
}

TEST(FollowContour, AnchorsMayCoincide) {
  ContourFixture f(60, 40);
  f.Edge(23, 20) = 255;
  const StageRun run = Follow(f, {20, 20}, {26, 20});
  ASSERT_EQ(run.code, kMorvendOk);
  ASSERT_EQ(ContourPoints(run.value).size(), 1u);
  EXPECT_EQ(run.value.snapStart.x, 23);
  EXPECT_EQ(run.value.snapEnd.x, 23);
}

TEST(FollowContour, SecondWindowIgnoresThePath) {
  ContourFixture f(60, 40);
  f.context.hasPath = true;
  f.Line(22, 38, 20);  // 2 from the start, 8 from the end
  const StageRun run = Follow(f, {20, 20}, {46, 20});
  ASSERT_EQ(run.code, kMorvendOk);
  EXPECT_EQ(run.value.snapStart.x, 22);
  EXPECT_EQ(run.value.snapEnd.x, 38);
}

TEST(FollowContour, ThreeAttemptsAndTwoDilationsWithoutASumBelow1024) {
  ContourFixture f(60, 40);
  f.Edge(20, 20) = 255;
  const StageRun run = Follow(f, {20, 20}, {50, 20});
  EXPECT_EQ(run.code, kMorvendNoContour);
  ExpectNoContour(run);
  // Dilated twice: a 5 x 5 block.
  for (int32_t y = 0; y < 40; ++y)
    for (int32_t x = 0; x < 60; ++x) {
      const bool inBlock = std::abs(x - 20) <= 2 && std::abs(y - 20) <= 2;
      ASSERT_EQ(f.Edge(x, y), inBlock ? 255 : 0) << x << "," << y;
    }
}

TEST(FollowContour, NoSeedInTheFirstWindowEndsAt4WithoutDilating) {
  ContourFixture f(60, 40);
  f.Line(15, 45, 20, 128);
  f.Line(40, 45, 21);  // 255 only outside the first window
  const std::vector<uint8_t> before = f.EdgeBytes();
  const StageRun run = Follow(f, {15, 20}, {45, 20});
  EXPECT_EQ(run.code, kMorvendNoContour);
  ExpectNoContour(run);
  EXPECT_EQ(f.EdgeBytes(), before);
}

TEST(FollowContour, RegionOfTheOnceDilatedMapOnTheSecondAttempt) {
  ContourFixture f(60, 40);
  f.Line(15, 30, 20);
  f.Line(33, 45, 20);  // two pixels apart: joined by one dilation
  f.Line(0, 59, 0);    // on the border, far from both windows
  for (int32_t y = 0; y < 40; ++y) f.Edge(59, y) = 255;
  const StageRun run = Follow(f, {15, 20}, {45, 20});
  ASSERT_EQ(run.code, kMorvendOk);
  EXPECT_EQ(ContourPoints(run.value).size(), 33u * 3u);  // columns 14..46, rows 19..21
  EXPECT_TRUE(Contains(ContourPoints(run.value), 31, 19));
  EXPECT_TRUE(Contains(ContourPoints(run.value), 46, 21));
  EXPECT_EQ(run.value.snapStart.x, 15);
  EXPECT_EQ(run.value.snapStart.y, 20);
  EXPECT_EQ(run.value.snapEnd.x, 45);
  // The dilated map stays, its outermost rows and columns 0.
  for (int32_t x = 0; x < 60; ++x) EXPECT_EQ(f.Edge(x, 0) | f.Edge(x, 39), 0) << x;
  for (int32_t y = 0; y < 40; ++y) EXPECT_EQ(f.Edge(0, y) | f.Edge(59, y), 0) << y;
  EXPECT_EQ(f.Edge(58, 20), 255);
  EXPECT_EQ(f.Edge(31, 21), 255);
}

TEST(FollowContour, NoWindowGives5) {
  struct Case {
    IntPoint start, end;
  } cases[] = {{{-11, 20}, {30, 20}}, {{20, 20}, {30, 51}}, {{20, 20}, {71, 20}}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    ContourFixture f(60, 40);
    f.Line(10, 50, 20);
    const std::vector<uint8_t> before = f.EdgeBytes();
    const StageRun run = Follow(f, cases[i].start, cases[i].end);
    EXPECT_EQ(run.code, kMorvendEmptyWindow) << "case " << i;
    ExpectNoContour(run);
    EXPECT_EQ(f.EdgeBytes(), before) << "case " << i;
  }
}

TEST(FollowContour, RefusedWorkingImageGives2WithNothingLeft) {
  // Each image is two requests: its row table, then its block.
  for (int64_t k = 1; k <= 4; ++k) {
    ContourFixture f(60, 40);
    f.Line(15, 45, 20);
    const size_t blocks = f.allocator.LiveBlocks();
    f.allocator.RefuseRequest(f.allocator.Requests() + k);
    const StageRun run = Follow(f, {15, 20}, {45, 20});
    EXPECT_EQ(run.code, kMorvendAllocatorRefused) << "request " << k;
    ExpectNoContour(run);
    EXPECT_EQ(f.allocator.LiveBlocks(), blocks) << "request " << k;
  }
}

// A host allocator that throws at one request, standing in for any exception
// passing through the stage.
struct ThrowingAllocator final : HostAllocator {
  explicit ThrowingAllocator(HostAllocator& inner, int64_t throwAt) : inner(inner), throwAt(throwAt) {}
  void* Allocate(uint32_t bytes) override {
    // Throws before forwarding, so the inner allocator has no block to account for from this
    // request.
    if (++requests == throwAt) throw std::bad_alloc();
    return inner.Allocate(bytes);
  }
  void Free(void* block) override { inner.Free(block); }
  HostAllocator& inner;
  int64_t throwAt, requests = 0;
};

TEST(FollowContour, ExceptionReleasesTheWorkingImages) {
  ContourFixture f(60, 40);
  f.Line(15, 45, 20);
  const size_t blocks = f.allocator.LiveBlocks();
  ThrowingAllocator throwing(f.allocator, 3);  // the visited image's table
  f.context.allocator = &throwing;
  EXPECT_THROW(FollowContour(f.context, f.edgeMap), std::bad_alloc);
  EXPECT_EQ(f.allocator.LiveBlocks(), blocks);
  f.context.allocator = &f.allocator;
}

}  // namespace
}  // namespace morvend
