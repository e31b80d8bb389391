// The smallest host: loads the installed pen, traces one stroke along the top
// edge of a bright square and prints the new path.
#include <cstdio>

#include "example_host.h"

int main(int argc, char** argv) {
  std::printf("morvend.h %d.%d.%d\n", MORVEND_VERSION_MAJOR, MORVEND_VERSION_MINOR, MORVEND_VERSION_PATCH);
  ExampleHost host;
  if (!host.Load(argc, argv)) return 1;
  std::vector<Point2d> chain;  // a new path
  const SmearParams params{{100, 62}, {220, 58}, 0, 0, 0, 0, 6, 10};  // roughly along the top edge
  const int32_t code = host.Smear(params, chain);
  std::printf("Alg_Smear: %d, %zu chain points\n", code, chain.size());
  for (size_t i = 0; i < chain.size(); i += 3) std::printf("  anchor %.1f %.1f\n", chain[i].x, chain[i].y);
  return code == kMorvendOk && chain.size() >= 4 ? 0 : 1;
}
