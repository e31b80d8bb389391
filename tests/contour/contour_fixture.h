// A hand-built call context for the contour stage: an edge map of a chosen
// size from a counting host allocator, freed (and checked for leaks) at the
// end of the test.
#ifndef MORVEND_TESTS_CONTOUR_FIXTURE_H
#define MORVEND_TESTS_CONTOUR_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "entry/byte_image.h"
#include "entry/smear_context.h"
#include "reference_host.h"

namespace morvend::test {

struct ContourFixture {
  ContourFixture(int32_t width, int32_t height) {
    context.allocator = &allocator;
    context.roiWidth = width;
    context.roiHeight = height;
    context.roiArea = width * height;
    context.windowMode = 10;
    if (!AllocateImage(&allocator, edgeMap, width, height)) ADD_FAILURE() << "edge map";
    else std::memset(edgeMap.Block(), 0, size_t(width) * size_t(height));
  }
  ~ContourFixture() {
    FreeImage(&allocator, edgeMap);
    EXPECT_EQ(allocator.LeakReport(), "");
  }
  ContourFixture(const ContourFixture&) = delete;
  ContourFixture& operator=(const ContourFixture&) = delete;

  uint8_t& Edge(int32_t x, int32_t y) { return edgeMap.At(x, y); }
  void Line(int32_t x0, int32_t x1, int32_t y, uint8_t value = 255) {
    for (int32_t x = x0; x <= x1; ++x) Edge(x, y) = value;
  }
  std::vector<uint8_t> EdgeBytes() const {
    const uint8_t* b = edgeMap.Block();
    return std::vector<uint8_t>(b, b + size_t(context.roiArea));
  }

  host::CountingAllocator allocator;
  SmearContext context;
  ByteImage edgeMap;  // the stage image contour following reads
};

// A working image of the fixture's size from the same allocator.
struct WorkImage {
  explicit WorkImage(ContourFixture& f) : image(&f.allocator) {
    if (!image.Allocate(f.context.roiWidth, f.context.roiHeight)) ADD_FAILURE() << "work image";
  }
  ScopedByteImage image;
  ByteImage& get() { return image.get(); }
};

}  // namespace morvend::test

#endif
