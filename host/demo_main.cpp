// A minimal host: one Alg_Smear call along the edge of a drawn square.
#include <cstdio>
#include <string>

#include "reference_host.h"

int main(int argc, char** argv) {
  using namespace morvend::host;
  const std::string folder = argc > 1 ? argv[1] : ".";
  MemoryImage image(400, 300, 1);
  // The bright area is 200 pixels wide and 100 high, on a background of 0.
  for (int32_t y = 100; y < 200; ++y)
    for (int32_t x = 100; x < 300; ++x) image.At(x, y, 0) = 200;
  CountingAllocator allocator;
  ChannelConverter converter;
  SmearLibrary library;
  if (!library.Load(folder)) {
    std::fprintf(stderr, "cannot load Morvend.dll from %s\n", folder.c_str());
    return 1;
  }
  HostServices services{&image, &allocator, nullptr, &converter};
  // The stroke follows y = 100, the first bright row, and stays 20 pixels clear of both corners.
  SmearParams params{{120, 100}, {280, 100}, 0, 0, 0, 0, 6, 10};
  PathVector path;
  HostResult result;
  const int32_t code = library.AlgSmear()(&services, &params, &path, &result.holder);
  // A failed call skips the commit but still exits with 0; only a failed load exits with 1.
  if (code == kMorvendOk) result.Commit();
  std::printf("Alg_Smear: %d (%s), %zu chain points\n", code, ResultMeaning(code), result.chain.size());
  for (const Point2d& p : result.chain) std::printf("  %.2f %.2f\n", p.x, p.y);
  return 0;
}
