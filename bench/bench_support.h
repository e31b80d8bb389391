// Shared pieces of the benchmarks: heap accounting for the library's own
// heap, the standard speed scene and a host for whole calls.
#ifndef MORVEND_BENCH_SUPPORT_H
#define MORVEND_BENCH_SUPPORT_H

#include <cstdint>
#include <string>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::bench {

// Bytes allocated through operator new in this process (the library module
// resolves operator new to this program's counting one).
void ResetHeapPeak();
uint64_t HeapPeakBytes();  // peak since the last reset, above the live bytes at that reset

// A textured image with one smooth object whose top edge passes through the
// image centre, antialiased, with noise: contrast 60, noise sigma 8, blur 1.
host::MemoryImage SpeedScene(int32_t width, int32_t height, int32_t channels);

// Morvend.dll loaded from the build's module folder (or `moduleFolder`),
// with a host around it.
struct WholeCall {
  WholeCall(host::MemoryImage image);
  WholeCall(host::MemoryImage image, const std::string& moduleFolder);
  int32_t Call(SmearParams params, PathVector& path, std::vector<Point2d>* out = nullptr);

  host::MemoryImage image;
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  host::SmearLibrary library;
  HostServices services{};
};

}  // namespace morvend::bench

#endif
