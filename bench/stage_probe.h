// One call's stages driven one by one, as the pipeline runs them up to the
// route, to see how much ground the edge map gives the later stages: the
// chosen contour region's size and the search graph built over it. The
// companion modules (detector and path library) come from a module folder,
// as a call loads them; the stages themselves are this program's own copy.
#ifndef MORVEND_BENCH_STAGE_PROBE_H
#define MORVEND_BENCH_STAGE_PROBE_H

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::bench {

struct StageProbe {
  int32_t code = kMorvendFailure;  // the first failing stage's code; kMorvendOk once a route is found
  int32_t roiWidth = 0, roiHeight = 0;
  int64_t regionPixels = 0;   // pixels of the chosen contour region (0 when none was chosen)
  double regionShare = 0;     // regionPixels over the ROI's area
  int32_t graphNodes = 0;     // nodes of the search graph, the two terminals included
  int32_t routeCorners = 0;   // lattice corners on the route found (0 when none)
};

// The stroke of the last call that delivered a path, in image pixels: start
// x, start y, end x, end y. The join walks back along the path by half its
// length.
using LastStroke = std::array<int32_t, 4>;

// Runs the edge map, contour following, joining, blocking mask and route
// search of the call `params` on `image` with the existing `path`, with the
// detector and path library of `moduleFolder`. The join takes `lastStroke`
// when given, as the module keeps it in its process; without it, it reads
// the folder's stroke record file, as a process's first call does (probe a
// call before making it, and never while another process calls the folder's
// module). Calls must not overlap with each other or with Alg_Smear in one
// process (the stages read the process-wide host interfaces).
StageProbe ProbeStages(host::MemoryImage& image, const SmearParams& params, const PathVector& path,
                       const std::string& moduleFolder, const std::optional<LastStroke>& lastStroke = {});

}  // namespace morvend::bench

#endif
