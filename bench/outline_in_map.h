// How much of a scene's true outline the edge detector puts into its map,
// and in how many pieces. The pen's route runs only along the map: where the
// outline is missing, the route has to go round through whatever else is
// there. Measured on the whole scene, with the settings the pen passes and
// the detector module of the library folder under test.
#ifndef MORVEND_BENCH_OUTLINE_IN_MAP_H
#define MORVEND_BENCH_OUTLINE_IN_MAP_H

#include <string>
#include <vector>

#include "reference_host.h"
#include "morvend.h"

namespace morvend::bench {

struct OutlineInMap {
  bool measured = false;
  double found = 0;     // share of outline points with a map pixel in the 3 x 3 block of their pixel
  int gaps = 0;         // runs of outline points without one
  double longest = 0;   // the longest such run, in pixels of outline
  int pieces = 0;       // 8-connected pieces of the map that the found points lie on
};

// `outline`: the closed true outline, densely sampled (0.5 px or closer).
OutlineInMap MeasureOutlineInMap(host::MemoryImage& image, const std::vector<Point2d>& outline,
                                 double spacing, const std::string& libraryFolder);

}  // namespace morvend::bench

#endif
