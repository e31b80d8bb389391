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

TEST(CountingAllocator, KeepsNoMoreThanWasEverLiveAtOnceNorItsLimit) {
  host::CountingAllocator allocator;
  std::vector<void*> blocks;
  for (int i = 0; i < 4; ++i) blocks.push_back(allocator.Allocate(10000));
  for (void* block : blocks) allocator.Free(block);
  EXPECT_EQ(allocator.KeptBlocks(), 4u);
  // A larger block freed takes the place of the smaller kept ones: what is
  // kept stays within the most ever live at once (rounded up to size
  // classes, with their headroom: under a third more).
  allocator.Free(allocator.Allocate(70000));
  EXPECT_EQ(allocator.KeptBlocks(), 1u);
  EXPECT_LE(allocator.KeptBytes(), allocator.PeakBytes() + allocator.PeakBytes() / 3);
  void* again = allocator.Allocate(69000);
  EXPECT_EQ(allocator.Reuses(), 1);
  allocator.Free(again);
  allocator.SetKeepLimit(15000);
  EXPECT_EQ(allocator.KeptBytes(), 0u);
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
