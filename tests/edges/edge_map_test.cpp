// BuildEdgeMap: which planes reach the detector, the record it gets, and
// every failure with what it gives back.
#include <gtest/gtest.h>

#include <cstring>

#include "edges/edge_map.h"
#include "stage_fixture.h"

namespace morvend {
namespace {

using test::RecordedCall;
using test::StageFixture;

// The channels differ by a fixed offset of 50, so planes handed over in the wrong order show other
// values. For the sizes used here the remainder does not wrap: 9 by 7 with four channels peaks at
// 7 * 8 + 3 * 6 + 50 * 3 = 224.
host::MemoryImage Gradient(int32_t w, int32_t h, int32_t channels) {
  host::MemoryImage image(w, h, channels);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < channels; ++c) image.At(x, y, c) = uint8_t((7 * x + 3 * y + 50 * c) % 256);
  return image;
}

TEST(BuildEdgeMap, DirectPathHandsEveryChannelToTheDetector) {
  StageFixture f(Gradient(9, 7, 4));
  // The context holds a number where the detector's record holds a yes or no: 7 arrives as true at
  // the end of this test, and the next test, which leaves the field alone, sees false.
  f.context.detectorOption = 7;
  const StageResult<EdgeImages> edges = BuildEdgeMap(f.context, f.images);
  ASSERT_EQ(edges.code, kMorvendOk);
  // The stage's value is the three images the detector filled.
  EXPECT_EQ(edges.value.edgeMap.Block(), f.images.edgeMap.Block());
  EXPECT_EQ(edges.value.edgeImageA.Block(), f.images.edgeImageA.Block());
  EXPECT_EQ(edges.value.edgeImageB.Block(), f.images.edgeImageB.Block());
  const test::DetectorCall& call = RecordedCall();
  ASSERT_EQ(call.calls, 1);
  EXPECT_EQ(call.channelCount, 4);
  // Pointer equality, not equal pixels: the detector gets the stage's own channel planes, so this
  // path makes no copies.
  for (int32_t c = 0; c < 4; ++c) EXPECT_EQ(call.planes[size_t(c)], f.images.channelPlanes.rows[c]);
  EXPECT_EQ(call.width, 9);
  EXPECT_EQ(call.height, 7);
  EXPECT_EQ(call.edgeMap, f.images.edgeMap.Block());
  EXPECT_EQ(call.edgeImageA, f.images.edgeImageA.Block());
  EXPECT_EQ(call.edgeImageB, f.images.edgeImageB.Block());
  EXPECT_EQ(call.allocator, &f.allocator);
  EXPECT_EQ(call.reserved8, 0);
  EXPECT_EQ(call.reserved12, 0);
  EXPECT_TRUE(call.option);
  EXPECT_EQ(f.StageRequests(), 0);  // no allocation, no conversion
  EXPECT_EQ(f.converter.Calls(), 0);
}

TEST(BuildEdgeMap, PassesTheStageRecordOnBothPaths) {
  for (bool grey : {false, true}) {
    StageFixture f(Gradient(6, 5, 3), grey);
    ASSERT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendOk);
    EXPECT_FALSE(RecordedCall().option);
    // Reading by byte offset pins the layout of the record as well as its values. The doubles sit
    // at 8 and 24, which leaves bytes 4 to 7 and 20 to 23 as gaps that are not compared.
    // Reordering or resizing a field fails here even when the code still compiles.
    unsigned char bytes[56];
    std::memcpy(bytes, &RecordedCall().params, sizeof bytes);
    auto i32 = [&](size_t at) { int32_t v; std::memcpy(&v, bytes + at, 4); return v; };
    auto f64 = [&](size_t at) { double v; std::memcpy(&v, bytes + at, 8); return v; };
    EXPECT_EQ(i32(0), 0);
    EXPECT_EQ(f64(8), 0.3);
    EXPECT_EQ(i32(16), 0);
    EXPECT_EQ(f64(24), 0.5);
    EXPECT_EQ(i32(32), -1);
    EXPECT_EQ(i32(36), -1);
    EXPECT_EQ(i32(40), 0);
    EXPECT_EQ(i32(44), 255);
    EXPECT_EQ(i32(48), 25);
    EXPECT_EQ(i32(52), 200);
  }
}

TEST(BuildEdgeMap, SmoothingPathHandsOneSmoothedGreyPlane) {
  for (int32_t channels : {1, 3, 4}) {
    host::MemoryImage image(11, 9, channels);
    image.Fill(0);
    // One bright pixel at column 5, row 4 makes the smoothing visible. The plane is indexed as y *
    // 11 + x with no row padding, so 49 is the pixel itself, 50 its right-hand neighbour, and 0
    // the far corner, which the filter must not reach.
    for (int32_t c = 0; c < channels; ++c) image.At(5, 4, c) = 255;
    StageFixture f(std::move(image), true);
    ASSERT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendOk) << channels;
    const test::DetectorCall& call = RecordedCall();
    EXPECT_EQ(call.channelCount, 1) << channels;
    EXPECT_NE(call.planes[0], f.images.channelPlanes.rows[0]) << channels;
    // The bright pixel is spread over its neighbours, not the raw channel.
    EXPECT_LT(call.firstPlane[4 * 11 + 5], 255) << channels;
    EXPECT_GT(call.firstPlane[4 * 11 + 6], 0) << channels;
    EXPECT_EQ(call.firstPlane[0], 0) << channels;
    // Only the four-channel image goes through the host's converter; one and three channels are
    // handled without it.
    EXPECT_EQ(f.converter.Calls(), channels == 4 ? 1 : 0);
    EXPECT_EQ(f.StageLeaks(), 0) << channels;
  }
}

TEST(BuildEdgeMap, AFailedReadEndsTheStageBeforeAnythingElse) {
  for (bool grey : {false, true}) {
    StageFixture f(Gradient(6, 5, 4), grey);
    f.image.FailReadOfChannel(2);
    EXPECT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendFailure);
    // Channels 0 and 1 are read, channel 2 fails and channel 3 is not asked for, hence three
    // reads.
    EXPECT_EQ(f.image.ReadCount(), 3);
    EXPECT_EQ(f.StageRequests(), 0);
    EXPECT_EQ(f.converter.Calls(), 0);
    EXPECT_EQ(RecordedCall().calls, 0);
  }
}

TEST(BuildEdgeMap, ConverterFailureFailsTheStageWithEverythingGivenBack) {
  // Four channels with grey on is the combination that reaches the converter; with three, the
  // failure set below would not be met.
  StageFixture f(Gradient(6, 5, 4), true);
  f.converter.FailNextCalls(true);
  EXPECT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendFailure);
  EXPECT_EQ(f.converter.Calls(), 1);
  EXPECT_EQ(RecordedCall().calls, 0);
  EXPECT_EQ(f.StageLeaks(), 0);
}

TEST(BuildEdgeMap, EachRefusedAllocationIsTwoWithNoLeak) {
  // The smoothing path makes at least six requests before it calls the detector. If a change drops
  // one, the last k refuses nothing, the stage succeeds and the loop has to be shortened.
  for (int64_t k = 1; k <= 6; ++k) {
    StageFixture f(Gradient(6, 5, 3), true);
    // Requests are numbered from the allocator's first one, so those already made by the fixture
    // are added to k.
    f.allocator.RefuseRequest(f.setupRequests + k);
    EXPECT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendAllocatorRefused)
        << "refusing request " << k;
    EXPECT_EQ(f.StageLeaks(), 0) << "refusing request " << k;
    EXPECT_EQ(RecordedCall().calls, 0);
  }
}

TEST(BuildEdgeMap, DetectorFailuresAndTheirCodes) {
  struct Case {
    bool grey;
    int32_t result;
    bool raise;
    // A nonzero result gives the same code on both paths, whatever its sign. With raise set the
    // code depends on the path: a detector failure on the direct one, the general failure on the
    // smoothing one.
    int32_t code;
  } cases[] = {
      {false, 1, false, kMorvendDetectorFailed},  {false, -1, false, kMorvendDetectorFailed},
      {false, 7, false, kMorvendDetectorFailed},  {false, 0, true, kMorvendDetectorFailed},
      {true, 1, false, kMorvendDetectorFailed},   {true, -1, false, kMorvendDetectorFailed},
      {true, 0, true, kMorvendFailure},
  };
  for (const Case& c : cases) {
    StageFixture f(Gradient(6, 5, 3), c.grey);
    RecordedCall().result = c.result;
    RecordedCall().raise = c.raise;
    EXPECT_EQ(BuildEdgeMap(f.context, f.images).code, c.code)
        << "grey " << c.grey << " result " << c.result;
    EXPECT_EQ(RecordedCall().calls, 1);
    EXPECT_EQ(f.StageLeaks(), 0) << "grey " << c.grey << " result " << c.result;
  }
}

TEST(BuildEdgeMap, RealDetectorFillsAMapOfZeroAndTwoFiftyFive) {
  for (bool grey : {false, true}) {
    host::MemoryImage image(40, 30, 3);
    image.Fill(40);
    for (int32_t y = 10; y < 20; ++y)
      for (int32_t x = 12; x < 30; ++x)
        for (int32_t c = 0; c < 3; ++c) image.At(x, y, c) = 200;
    // The real detector takes the place of the recording one. The rectangle is 18 by 10, so a
    // one-pixel outline has 2 * (18 + 10) - 4 = 52 pixels, and the bound of 40 leaves room for a
    // few lost ones.
    StageFixture f(std::move(image), grey, Ix_ImageEdgesDetect);
    ASSERT_EQ(BuildEdgeMap(f.context, f.images).code, kMorvendOk);
    int32_t edges = 0;
    for (int32_t i = 0; i < f.context.roiArea; ++i) {
      const uint8_t v = f.images.edgeMap.Block()[i];
      ASSERT_TRUE(v == 0 || v == 255);
      edges += v == 255;
    }
    EXPECT_GT(edges, 40) << "grey " << grey;  // the outline of the rectangle
    EXPECT_EQ(f.StageLeaks(), 0);
  }
}

}  // namespace
}  // namespace morvend
