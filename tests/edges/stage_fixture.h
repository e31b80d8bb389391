// A SmearContext set up by hand for the edge-map stage, over the reference
// host, with a detector double that records its call.
#ifndef MORVEND_TESTS_EDGES_STAGE_FIXTURE_H
#define MORVEND_TESTS_EDGES_STAGE_FIXTURE_H

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "entry/byte_image.h"
#include "entry/host_interfaces.h"
#include "entry/smear_context.h"
#include "reference_host.h"

namespace morvend::test {

// What the detector double saw, and what it does.
struct DetectorCall {
  int32_t calls = 0;
  // Kept for comparing addresses. On the grey path the memory behind them is gone once the stage
  // returns.
  std::vector<uint8_t*> planes;
  std::vector<uint8_t> firstPlane;  // copy of plane 0
  // The reserved values start at -1 so that a recorded 0 proves the stage passed it.
  int32_t channelCount = 0, width = 0, height = 0, reserved8 = -1, reserved12 = -1;
  uint8_t *edgeMap = nullptr, *edgeImageA = nullptr, *edgeImageB = nullptr;
  HostAllocator* allocator = nullptr;
  EdgeDetectParams params{};
  bool option = false;
  // Together with `raise`, an input to the double rather than a record. Tests set both after
  // building the fixture, whose constructor resets the whole struct.
  int32_t result = 0;
  bool raise = false;
};

// The detector is called through a plain function pointer with no room for test state, so the
// record lives in one shared static object.
inline DetectorCall& RecordedCall() {
  static DetectorCall call;
  return call;
}

inline int32_t DetectorDouble(uint8_t** planes, int32_t channelCount, int32_t width, int32_t height,
                              uint8_t* edgeMap, uint8_t* edgeImageA, uint8_t* edgeImageB,
                              int32_t reserved8, HostAllocator* allocator,
                              EdgeDetectParams* params, bool option, int32_t reserved12) {
  DetectorCall& call = RecordedCall();
  ++call.calls;
  call.planes.assign(planes, planes + channelCount);
  // Needs at least one plane with width * height readable bytes. The pixels are copied now because
  // the caller may free them after the call.
  call.firstPlane.assign(planes[0], planes[0] + size_t(width) * size_t(height));
  call.channelCount = channelCount, call.width = width, call.height = height;
  call.edgeMap = edgeMap, call.edgeImageA = edgeImageA, call.edgeImageB = edgeImageB;
  call.reserved8 = reserved8, call.reserved12 = reserved12;
  call.allocator = allocator;
  // Copied by value, so the record can be examined after the stage has returned.
  call.params = *params;
  call.option = option;
  // Thrown last, so a failing call is recorded as completely as a successful one.
  if (call.raise) throw std::runtime_error("detector failed");
  return call.result;
}

// The context as setup leaves it: ROI = the whole image, the four ROI
// buffers allocated, the host's interfaces in place.
struct StageFixture {
  host::MemoryImage image;
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  SmearContext context;
  StageImages images;
  int64_t setupRequests = 0;
  size_t setupBlocks = 0;

  explicit StageFixture(host::MemoryImage source, bool greyEdges = false,
                        EdgeDetectFn detector = DetectorDouble)
      : image(std::move(source)) {
    // CurrentHost and RecordedCall are global, so two fixtures alive at once would overwrite each
    // other's state.
    CurrentHost() = HostInterfaces{&image, &allocator, &converter};
    RecordedCall() = DetectorCall{};
    context.roiRect = {0, 0, image.Width(), image.Height()};
    context.roiWidth = image.Width();
    context.roiHeight = image.Height();
    context.roiArea = context.roiWidth * context.roiHeight;
    context.channelCount = image.Channels();
    context.allocator = &allocator;
    context.greyEdges = greyEdges ? 1 : 0;
    context.Ix_ImageEdgesDetect = detector;
    // One row per channel, each holding the whole ROI: a 9 by 7 image with four channels gets four
    // rows of 63 bytes.
    AllocateImage(&allocator, images.channelPlanes, context.roiArea, context.channelCount);
    for (ByteImage* out : {&images.edgeMap, &images.edgeImageA, &images.edgeImageB})
      AllocateImage(&allocator, *out, context.roiWidth, context.roiHeight);
    // Baselines taken after the setup allocations, so StageLeaks and StageRequests count the
    // stage's own work.
    setupRequests = allocator.Requests();
    setupBlocks = allocator.LiveBlocks();
  }
  ~StageFixture() {
    // Freed in the destructor body, while the allocator member still exists.
    for (ByteImage* image :
         {&images.channelPlanes, &images.edgeMap, &images.edgeImageA, &images.edgeImageB})
      FreeImage(&allocator, *image);
    // The global held pointers to this object's members, which are about to be destroyed.
    CurrentHost() = HostInterfaces{};
  }
  // A copy would free the same images twice, and its context would still point to the first
  // object's allocator.
  StageFixture(const StageFixture&) = delete;
  StageFixture& operator=(const StageFixture&) = delete;

  // Blocks the stage took and did not give back.
  int64_t StageLeaks() const { return int64_t(allocator.LiveBlocks()) - int64_t(setupBlocks); }
  int64_t StageRequests() const { return allocator.Requests() - setupRequests; }
};

}  // namespace morvend::test

#endif
