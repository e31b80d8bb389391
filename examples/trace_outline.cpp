// A whole outline in several strokes, as an editor draws it: each call takes
// the path so far (the last call's chain, turned back into nodes) and the
// last one closes it. Prints each call and whether the path came out closed.
#include <cstdio>

#include "example_host.h"

int main(int argc, char** argv) {
  ExampleHost host;
  if (!host.Load(argc, argv)) return 1;
  // Round the square clockwise, corner to corner, each stroke starting near
  // where the last one ended (the pen continues a path from within 8 px).
  const IntPoint strokes[][2] = {{{82, 62}, {237, 58}}, {{239, 63}, {242, 177}},
                                 {{236, 182}, {83, 178}}, {{78, 176}, {81, 63}}};
  std::vector<Point2d> chain;
  int failures = 0;
  for (size_t i = 0; i < std::size(strokes); ++i) {
    const bool last = i + 1 == std::size(strokes);
    const SmearParams params{strokes[i][0], strokes[i][1], 0, 0, 0, uint8_t(last), 6, 10};
    const int32_t code = host.Smear(params, chain);
    failures += code != kMorvendOk;
    std::printf("stroke %zu: %d, %zu chain points\n", i + 1, code, chain.size());
  }
  const bool closed = chain.size() >= 4 && chain.front().x == chain.back().x && chain.front().y == chain.back().y;
  std::printf("outline: %zu segments, %s\n", chain.size() >= 4 ? (chain.size() - 1) / 3 : 0,
              closed ? "closed" : "open");
  return failures == 0 && closed ? 0 : 1;
}
