// Channel intake and grey conversion.
#include <gtest/gtest.h>

#include <random>

#include "edges/channel_intake.h"
#include "stage_fixture.h"

namespace morvend {
namespace {

using test::StageFixture;

// One row of pixels with the given channel values.
host::MemoryImage Row(int32_t channels, const std::vector<std::vector<uint8_t>>& pixels) {
  // The image is one pixel high and as wide as the list. Each inner list needs at least `channels`
  // values; further ones are ignored, which lets a single five-value pixel serve images of two,
  // four or five channels.
  host::MemoryImage image(int32_t(pixels.size()), 1, channels);
  for (size_t x = 0; x < pixels.size(); ++x)
    for (int32_t c = 0; c < channels; ++c) image.At(int32_t(x), 0, c) = pixels[x][size_t(c)];
  return image;
}

// Runs intake and conversion in the order the stage needs: channel planes are filled first, then
// grey is computed from them. The result is copied out because `buffers` is local and its block
// does not outlive the call. EXPECT is used since gtest's ASSERT macros cannot appear in a
// function that returns a value.
std::vector<uint8_t> GreyOf(StageFixture& f) {
  EXPECT_TRUE(ReadChannels(f.context, f.images.channelPlanes));
  GreyBuffers buffers(f.context.allocator);
  EXPECT_TRUE(buffers.Allocate(f.context.roiWidth, f.context.roiHeight));
  EXPECT_TRUE(ConvertToGrey(f.context, f.images.channelPlanes, buffers));
  const uint8_t* grey = buffers.grey().Block();
  return std::vector<uint8_t>(grey, grey + f.context.roiArea);
}

TEST(GreyConversion, WeighsRedGreenBlueWithRoundedLuma) {
  StageFixture f(Row(3, {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {100, 150, 200}}));
  // Last pixel: (306 * 100 + 601 * 150 + 117 * 200 + 512) >> 10 = 144662 >> 10 = 141. Pure red:
  // (306 * 255 + 512) >> 10 = 76.
  EXPECT_EQ(GreyOf(f), (std::vector<uint8_t>{255, 0, 76, 150, 29, 141}));
  EXPECT_EQ(f.converter.Calls(), 0);  // three channels never reach the converter
  EXPECT_EQ(f.StageLeaks(), 0);
}

TEST(GreyConversion, WideRowsMatchTheWeightedFormulaInEveryPixel) {
  // Widths that run 16-pixel blocks alone, with a short tail and with a tail
  // of 15; random values, so that the rounding decides about half the pixels.
  std::mt19937 random(2101);
  // Drawn as int and narrowed afterwards, since the standard distribution is not defined for
  // uint8_t.
  std::uniform_int_distribution<int> value(0, 255);
  for (int32_t width : {16, 37, 47}) {
    host::MemoryImage image(width, 3, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x)
        for (int32_t c = 0; c < 3; ++c) image.At(x, y, c) = uint8_t(value(random));
    // The weights add up to 1024, so white gives (255 * 1024 + 512) >> 10 = 255 and the rounding
    // term cannot push the result past a byte.
    image.At(0, 0, 0) = image.At(0, 0, 1) = image.At(0, 0, 2) = 255;  // the largest sum, 255
    std::vector<uint8_t> expected;
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < width; ++x)
        expected.push_back(uint8_t((306 * image.At(x, y, 0) + 601 * image.At(x, y, 1) +
                                    117 * image.At(x, y, 2) + 512) >> 10));
    // The expected values had to be computed before this line, because the image is moved into the
    // fixture.
    StageFixture f(std::move(image));
    const std::vector<uint8_t> grey = GreyOf(f);
    // Stops here on a length mismatch, as the loop below indexes both vectors with the same i.
    ASSERT_EQ(grey.size(), expected.size());
    for (size_t i = 0; i < grey.size(); ++i)
      EXPECT_EQ(int(grey[i]), int(expected[i])) << "width " << width << ", pixel " << i % size_t(width)
                                                << " of row " << i / size_t(width);
  }
}

TEST(GreyConversion, CopiesASingleChannelUnchanged) {
  StageFixture f(Row(1, {{0}, {1}, {2}, {127}, {254}, {255}}));
  EXPECT_EQ(GreyOf(f), (std::vector<uint8_t>{0, 1, 2, 127, 254, 255}));
  EXPECT_EQ(f.converter.Calls(), 0);
}

TEST(GreyConversion, OtherChannelCountsGoThroughTheConverter) {
  struct Case {
    int32_t channels;
    // 141 is also what the three-channel formula gives for 100, 150, 200; with two channels the
    // grey is plane 0 itself, 100.
    uint8_t expectedGrey;  // the reference converter takes planes 0, 1, 2 (or plane 0 alone) as RGB
  } cases[] = {{4, 141}, {5, 141}, {2, 100}};
  for (const Case& c : cases) {
    StageFixture f(Row(c.channels, {{100, 150, 200, 9, 9}}));
    EXPECT_EQ(GreyOf(f), std::vector<uint8_t>{c.expectedGrey}) << c.channels << " channels";
    ASSERT_EQ(f.converter.Calls(), 1);
    // The converter gets four plane slots. With two channels, slots 0 and 1 hold the channel rows
    // and slots 2 and 3 must be null.
    for (int32_t p = 0; p < 4; ++p)
      EXPECT_EQ(f.converter.lastPlanes[p],
                p < c.channels ? f.images.channelPlanes.rows[p] : nullptr)
          << c.channels << " channels, plane " << p;
  }
}

TEST(ChannelIntake, ReadsEveryChannelOfTheRoi) {
  host::MemoryImage image(5, 4, 2);
  // Channel 0 encodes its position as 10 * y + x, so a wrong offset or row step shows up directly
  // in the bytes read.
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 5; ++x) image.At(x, y, 0) = uint8_t(10 * y + x), image.At(x, y, 1) = uint8_t(100 + x);
  StageFixture f(std::move(image));
  // The right and bottom edges are exclusive: columns 1 to 3 of rows 2 and 3. Width, height and
  // area are stored separately and must be changed along with the rectangle. The planes were
  // allocated for the full 20 pixels, so 6 fit.
  f.context.roiRect = {1, 2, 4, 4};
  f.context.roiWidth = 3, f.context.roiHeight = 2, f.context.roiArea = 6;
  ASSERT_TRUE(ReadChannels(f.context, f.images.channelPlanes));
  const uint8_t* c0 = f.images.channelPlanes.rows[0];
  const uint8_t* c1 = f.images.channelPlanes.rows[1];
  // Rows are packed at the ROI's width, so 31 follows 23 directly.
  EXPECT_EQ(std::vector<uint8_t>(c0, c0 + 6), (std::vector<uint8_t>{21, 22, 23, 31, 32, 33}));
  EXPECT_EQ(std::vector<uint8_t>(c1, c1 + 6), (std::vector<uint8_t>{101, 102, 103, 101, 102, 103}));
}

TEST(GreyBuffers, EveryRefusalGivesBackWhatWasObtained) {
  StageFixture f(Row(3, {{1, 2, 3}}));
  GreyBuffers probe(&f.allocator);
  const int64_t before = f.allocator.Requests();
  ASSERT_TRUE(probe.Allocate(1, 1));
  const int64_t requests = f.allocator.Requests() - before;
  EXPECT_EQ(requests, 6);  // record, plane block, and two images of two blocks each
  // The probe's blocks must go back first, or they would count as leaks in the loop below.
  probe.Release();
  for (int64_t k = 1; k <= requests; ++k) {
    // RefuseRequest takes a position counted from the allocator's creation. The base is read anew
    // in each round because earlier attempts have raised the count.
    f.allocator.RefuseRequest(f.allocator.Requests() + k);
    GreyBuffers buffers(&f.allocator);
    EXPECT_FALSE(buffers.Allocate(1, 1)) << "refusing request " << k;
    // Checked while `buffers` is still in scope, so Allocate itself has to give the blocks back,
    // not the destructor.
    EXPECT_EQ(f.StageLeaks(), 0) << "refusing request " << k;
  }
}

}  // namespace
}  // namespace morvend
