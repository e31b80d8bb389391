// The boundary records, field by field: the same offsets and sizes on the
// native build and on 32-bit Windows (doubles 8-byte aligned inside records,
// pointers the target's width). Prints the table it checks.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "morvend.h"
#include "zembor_edge.h"

namespace morvend {
namespace {

// This is 4 on a 32-bit build and 8 on a 64-bit one. Records made of pointers are expected as
// multiples of it, so HostServices takes 16 or 32 bytes.
constexpr size_t kPointer = sizeof(void*);

struct Field {
  const char* name;
  size_t actual;
  size_t expected;
};

// The # operator turns the arguments into the printed label, so a row reads sizeof(PathNode) or
// PathNode.anchor, and an alias such as PointHolder shows under its own name.
#define MORVEND_SIZE(type, expected) Field{"sizeof(" #type ")", sizeof(type), expected}
#define MORVEND_AT(type, field, expected) Field{#type "." #field, offsetof(type, field), expected}

using PointHolder = ResultHolder<Point2d>;
using IntPointHolder = ResultHolder<IntPoint>;

TEST(BoundaryLayout, MatchesTheRecordTables) {
  // Offsets catch what a size alone would miss, such as two swapped fields of equal width.
  // PathNode holds three 16-byte points, so nodeFlag falls at 48, and 8-byte alignment rounds the
  // record up to 56. SmearParams packs four one-byte fields at 16 to 19, and its size of 28 rules
  // out a member aligned to 8.
  const Field fields[] = {
      MORVEND_SIZE(Point2d, 16),
      MORVEND_AT(Point2d, x, 0),
      MORVEND_AT(Point2d, y, 8),
      MORVEND_SIZE(IntPoint, 8),
      MORVEND_AT(IntPoint, y, 4),
      MORVEND_SIZE(IntRect, 16),
      MORVEND_AT(IntRect, y0, 4),
      MORVEND_AT(IntRect, x1, 8),
      MORVEND_AT(IntRect, y1, 12),
      MORVEND_SIZE(PathNode, 56),
      MORVEND_AT(PathNode, inHandle, 0),
      MORVEND_AT(PathNode, anchor, 16),
      MORVEND_AT(PathNode, outHandle, 32),
      MORVEND_AT(PathNode, nodeFlag, 48),
      Field{"alignof(PathNode)", alignof(PathNode), 8},
      MORVEND_SIZE(SmearParams, 28),
      MORVEND_AT(SmearParams, strokeStart, 0),
      MORVEND_AT(SmearParams, strokeEnd, 8),
      MORVEND_AT(SmearParams, greyEdges, 16),
      MORVEND_AT(SmearParams, detectorOption, 17),
      MORVEND_AT(SmearParams, singlePiece, 18),
      MORVEND_AT(SmearParams, closePath, 19),
      MORVEND_AT(SmearParams, cornerScale, 20),
      MORVEND_AT(SmearParams, fitToleranceX2, 24),
      MORVEND_SIZE(HostServices, 4 * kPointer),
      MORVEND_AT(HostServices, imageSource, 0),
      MORVEND_AT(HostServices, allocator, kPointer),
      MORVEND_AT(HostServices, reserved, 2 * kPointer),
      MORVEND_AT(HostServices, colorConverter, 3 * kPointer),
      MORVEND_SIZE(PointHolder, 4 * kPointer),
      MORVEND_AT(PointHolder, target, 0),
      MORVEND_AT(PointHolder, produced, kPointer),
      MORVEND_AT(PointHolder, commit, 2 * kPointer),
      MORVEND_AT(PointHolder, release, 3 * kPointer),
      MORVEND_SIZE(IntPointHolder, 4 * kPointer),
      MORVEND_AT(IntPointHolder, release, 3 * kPointer),
      // First, end, end of capacity: what host and library share.
      MORVEND_SIZE(PathVector, 3 * kPointer),
      MORVEND_SIZE(std::vector<Point2d>, 3 * kPointer),
      MORVEND_SIZE(EdgeDetectParams, 56),
      MORVEND_AT(EdgeDetectParams, channelLimit, 0),
      MORVEND_AT(EdgeDetectParams, lowFraction, 8),
      MORVEND_AT(EdgeDetectParams, thresholdMode, 16),
      MORVEND_AT(EdgeDetectParams, highFraction, 24),
      MORVEND_AT(EdgeDetectParams, minimumChainLength, 32),
      MORVEND_AT(EdgeDetectParams, smoothingRadius, 36),
      MORVEND_AT(EdgeDetectParams, backgroundValue, 40),
      MORVEND_AT(EdgeDetectParams, edgeValue, 44),
      MORVEND_AT(EdgeDetectParams, lowThreshold, 48),
      MORVEND_AT(EdgeDetectParams, highThreshold, 52),
  };
  std::printf("%u-bit build, pointer %u bytes\n", unsigned(8 * kPointer), unsigned(kPointer));
  for (const Field& f : fields) {
    // The width of size_t differs between the builds, so the values are cast to match %u. A row
    // prints before it is checked, and EXPECT_EQ lets the loop go on, so one run shows every
    // mismatch.
    std::printf("  %-36s %3u\n", f.name, unsigned(f.actual));
    EXPECT_EQ(f.actual, f.expected) << f.name;
  }
}

#undef MORVEND_SIZE
#undef MORVEND_AT

TEST(BoundaryLayout, DoublesAlignToEightAndWindowsIs32Bit) {
#if defined(_WIN32)
  // The _WIN32 macro is defined for 64-bit Windows targets too, so a build for one of those fails
  // here.
  EXPECT_EQ(kPointer, 4u) << "the Windows modules are 32-bit";
#endif
  // Only the doubles' alignment inside records makes the 32-bit layout match
  // the native one; a plain i386 ABI would pack PathNode into 52 bytes.
  struct IntThenDouble {
    // With doubles aligned to 8, the four bytes of i are followed by four of padding. With 4-byte
    // alignment d would land at offset 4.
    int32_t i;
    double d;
  };
  EXPECT_EQ(offsetof(IntThenDouble, d), 8u);
}

}  // namespace
}  // namespace morvend
