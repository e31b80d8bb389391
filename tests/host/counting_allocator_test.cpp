// The reference host's allocator keeps freed blocks for the next call, while
// its accounting, refusals and leak report see only what the library holds.
#include <gtest/gtest.h>

#include <vector>

#include "reference_host.h"

namespace morvend {
namespace {

TEST(CountingAllocator, AFreedBlockServesTheNextRequestOfItsSize) {
  host::CountingAllocator allocator;
  void* first = allocator.Allocate(100000);
  allocator.Free(first);
  EXPECT_EQ(allocator.LiveBytes(), 0u);
  EXPECT_GE(allocator.KeptBytes(), 100000u);
  // A little smaller or larger (within the size class) takes the same block.
  for (uint32_t bytes : {100000u, 99000u, 100100u}) {
    void* again = allocator.Allocate(bytes);
    EXPECT_EQ(again, first) << bytes;
    EXPECT_EQ(allocator.LiveBytes(), bytes);
    EXPECT_EQ(allocator.KeptBlocks(), 0u);
    allocator.Free(again);
  }
  EXPECT_EQ(allocator.Reuses(), 3);
  EXPECT_EQ(allocator.LeakReport(), "");
}

TEST(CountingAllocator, ASmallRequestDoesNotTakeALargeKeptBlock) {
  host::CountingAllocator allocator;
  void* large = allocator.Allocate(1 << 20);
  allocator.Free(large);
  void* small = allocator.Allocate(1000);
  EXPECT_NE(small, large);
  EXPECT_EQ(allocator.Reuses(), 0);
  allocator.Free(small);
}

TEST(CountingAllocator, RefusalsAndTheLeakReportCountOnlyWhatTheCallerHolds) {
  host::CountingAllocator allocator;
  allocator.Free(allocator.Allocate(5000));  // request 1
  allocator.Free(allocator.Allocate(5000));  // request 2, and one block kept
  allocator.RefuseRequest(3);
  EXPECT_EQ(allocator.Allocate(5000), nullptr);  // refused although a block is kept
  EXPECT_NE(allocator.Allocate(5000), nullptr);  // request 4: the kept block
  EXPECT_EQ(allocator.Requests(), 4);
  EXPECT_EQ(allocator.Reuses(), 2);
  EXPECT_EQ(allocator.LiveBlocks(), 1u);
  EXPECT_NE(allocator.LeakReport(), "");  // one block is still held
  int foreign = 0;
  allocator.Free(&foreign);
  EXPECT_NE(allocator.LeakReport().find("unknown"), std::string::npos);
}

TEST(CountingAllocator, KeepsNoMoreThanTwiceWhatWasEverLiveAtOnceNorItsLimit) {
  host::CountingAllocator allocator;
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(allocator.Allocate(10000));
  for (void* block : blocks) allocator.Free(block);
  EXPECT_EQ(allocator.KeptBlocks(), 4u);
  // Two kinds of call taking turns: a large one, then a small one that
  // takes one of the same blocks and one of its own. The large call's block
  // is still there for the next large call.
  void* large = allocator.Allocate(70000);
  void* image = allocator.Allocate(10000);
  allocator.Free(large);
  allocator.Free(image);
  void* again = allocator.Allocate(10000);
  void* own = allocator.Allocate(20000);
  allocator.Free(again);
  allocator.Free(own);
  const int64_t reuses = allocator.Reuses();
  allocator.Free(allocator.Allocate(69000));
  EXPECT_EQ(allocator.Reuses(), reuses + 1);
  // Within twice the most ever live at once (rounded up to size classes,
  // with their headroom: under a third more).
  EXPECT_LE(allocator.KeptBytes(), 2 * (allocator.PeakBytes() + allocator.PeakBytes() / 3));
  allocator.SetKeepLimit(15000);
  EXPECT_LE(allocator.KeptBytes(), 15000u);
  allocator.Free(allocator.Allocate(10000));
  EXPECT_LE(allocator.KeptBytes(), 15000u);
  allocator.SetKeepLimit(0);
  EXPECT_EQ(allocator.KeptBytes(), 0u);
  allocator.Free(allocator.Allocate(10000));
  EXPECT_EQ(allocator.KeptBlocks(), 0u);
  EXPECT_EQ(allocator.LeakReport(), "");
}

}  // namespace
}  // namespace morvend
