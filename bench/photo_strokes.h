// The photographs of docs/photos with their hand-placed strokes, as the
// speed benchmark and the probe replay them: each file's strokes chained as
// an editor chains them, the path closed on the last one.
#ifndef MORVEND_BENCH_PHOTO_STROKES_H
#define MORVEND_BENCH_PHOTO_STROKES_H

#include <string>
#include <vector>

#include "options.h"
#include "reference_host.h"

namespace morvend::bench {

struct StrokedPhotograph {
  std::string name;  // the stroke file's stem
  host::MemoryImage image{1, 1, 1};
  std::vector<tool::Stroke> strokes;
};

// Every FOLDER/*.strokes whose '# photograph:' is installed, in name order;
// a file naming one that is not is reported on standard error and left out.
std::vector<StrokedPhotograph> LoadStrokedPhotographs(const std::string& folder);

// The parameters of stroke `index` of `strokes`: the editor's defaults,
// greyEdges as given, the path closed on the last stroke.
SmearParams PhotoStrokeParams(const std::vector<tool::Stroke>& strokes, size_t index, bool greyEdges);

}  // namespace morvend::bench

#endif
