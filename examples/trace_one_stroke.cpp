// The smallest host: loads the installed pen, traces one stroke along the top
// edge of a bright square and prints the new path.
#include <cstdio>

#include "example_host.h"

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : MORVEND_MODULE_DIR;
  std::printf("morvend.h %d.%d.%d\n", MORVEND_VERSION_MAJOR, MORVEND_VERSION_MINOR, MORVEND_VERSION_PATCH);
  const MorvendAlgSmearFn smear = LoadSmear(folder);
  if (smear == nullptr) {
    std::fprintf(stderr, "no Alg_Smear in %s/Morvend.dll\n", folder.c_str());
    return 1;
  }
  GreyImage image;
  HeapAllocator allocator;
  NoConversion converter;
  HostServices services{&image, &allocator, nullptr, &converter};
  std::vector<Point2d> chain;  // a new path
  const SmearParams params{{100, 62}, {220, 58}, 0, 0, 0, 0, 6, 10};  // roughly along the top edge
  const int32_t code = Smear(smear, services, params, chain);
  std::printf("Alg_Smear: %d, %zu chain points\n", code, chain.size());
  for (size_t i = 0; i < chain.size(); i += 3) std::printf("  anchor %.1f %.1f\n", chain[i].x, chain[i].y);
  return code == kMorvendOk && chain.size() >= 4 ? 0 : 1;
}
