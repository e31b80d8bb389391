// Whole calls of Alg_Smear on the benchmark's scene, for instruction counts
// under callgrind and for checking that a change leaves every result as it
// was. Each case runs one warm-up call, then `--calls` measured calls with
// callgrind's instrumentation switched on around them only (run valgrind
// with --instr-atstart=no). Prints one line per case: its arguments, the
// result code, the chain's length and a digest of the chain's bytes.
//
//   morvend_smear_probe [--calls N] [--case ROI,CHANNELS,GREY,CONTINUED]...
//
// Without --case it runs every case of BM_AlgSmear. --photos FOLDER (when
// built with the tool's image reading) replays the hand-placed strokes of
// FOLDER/*.strokes, direct and with greyEdges, and prints every call;
// --library DIR loads Morvend.dll from DIR; each --against DIR times the
// build in DIR beside it on the photographs (with --calls) and reports any
// call whose result differs. --fresh-pages: the first build's host keeps
// no freed blocks (as a host allocator that returns them to the system).
#include <valgrind/callgrind.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "speed_strokes.h"
#ifdef MORVEND_WITH_PHOTOS
#include "photo_strokes.h"
#endif

namespace morvend::bench {
namespace {

struct Case {
  int32_t roi, channels, grey, continued;
};

// Any change of any coordinate shows.
uint64_t Digest(const std::vector<Point2d>& chain) { return host::ChainDigest(chain); }

std::string library = MORVEND_MODULE_DIR;
bool freshPages = false;  // the first build's host keeps no freed blocks

void Run(const Case& c, int32_t calls) {
  const Layout layout = LayoutFor(c.roi);
  WholeCall call(SpeedScene(layout.image, layout.image, c.channels), library);
  const double half = layout.stroke / 2.0;
  SmearParams params{OnTop(layout.image, -half), OnTop(layout.image, half), uint8_t(c.grey), 0, 0, 0, 6, 10};
  PathVector path;
  if (c.continued) {
    SmearParams first{OnTop(layout.image, -half - 120), OnTop(layout.image, -half), uint8_t(c.grey), 0, 0, 0, 6, 10};
    std::vector<Point2d> chain;
    PathVector none;
    if (call.Call(first, none, &chain) != 0) {
      std::printf("roi %d channels %d grey %d continued %d: the first stroke failed\n", c.roi,
                  c.channels, c.grey, c.continued);
      return;
    }
    path = host::NodesFromChain(chain);
  }
  std::vector<Point2d> chain;
  PathVector input = path;
  int32_t code = call.Call(params, input, &chain);  // warm-up, and the result checked
  const uint64_t digest = Digest(chain);
  double best = 1e30;
  for (int32_t i = 0; i < calls; ++i) {
    input = path;
    const auto t0 = std::chrono::steady_clock::now();
    CALLGRIND_START_INSTRUMENTATION;
    const int32_t again = call.Call(params, input);
    CALLGRIND_STOP_INSTRUMENTATION;
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    if (again != code) code = -1000 - again;
  }
  std::printf("roi %d channels %d grey %d continued %d: code %d points %zu digest %016llx best %.2f ms\n",
              c.roi, c.channels, c.grey, c.continued, code, chain.size(),
              static_cast<unsigned long long>(digest), calls > 0 ? best : 0.0);
}

#ifdef MORVEND_WITH_PHOTOS
// Each photograph's strokes chained as an editor chains them; a failed call
// leaves the path as it was. With `calls` > 0 every call is also timed that
// many times, on each build of `others` too, in turn (the same load for
// all): one line per photograph and path with the summed best times. The
// module remembers the last stroke it delivered, and the join reads it: so
// that a timed call is the call it repeats, the last delivered stroke is
// made again on that build first, untimed.
void RunPhotographs(const std::string& folder, int32_t calls, const std::vector<std::string>& others) {
  for (const StrokedPhotograph& photo : LoadStrokedPhotographs(folder)) {
    for (const bool grey : {false, true}) {
      std::vector<std::unique_ptr<WholeCall>> builds;
      builds.push_back(std::make_unique<WholeCall>(photo.image, library));
      for (const std::string& other : others) builds.push_back(std::make_unique<WholeCall>(photo.image, other));
      if (freshPages) builds[0]->allocator.SetKeepLimit(0);
      std::vector<double> total(builds.size(), 0.0);
      std::vector<Point2d> chain;
      struct Delivered {
        SmearParams params;
        std::vector<Point2d> chain;  // the path it was given
      };
      std::optional<Delivered> delivered;
      for (size_t i = 0; i < photo.strokes.size(); ++i) {
        const SmearParams params = PhotoStrokeParams(photo.strokes, i, grey);
        PathVector path = host::NodesFromChain(chain);
        std::vector<Point2d> result;
        const int32_t code = builds[0]->Call(params, path, &result);
        std::printf("%s grey %d stroke %zu: code %d points %zu digest %016llx\n", photo.name.c_str(), int(grey), i,
                    code, result.size(), static_cast<unsigned long long>(Digest(result)));
        std::vector<double> best(builds.size(), 1e30);
        for (int32_t k = 0; k < calls; ++k) {
          for (size_t b = 0; b < builds.size(); ++b) {
            if (delivered) {
              PathVector before = host::NodesFromChain(delivered->chain);
              builds[b]->Call(delivered->params, before);
            }
            PathVector input = host::NodesFromChain(chain);
            std::vector<Point2d> again;
            const auto t0 = std::chrono::steady_clock::now();
            const int32_t againCode = builds[b]->Call(params, input, &again);
            const auto t1 = std::chrono::steady_clock::now();
            best[b] = std::min(best[b], std::chrono::duration<double, std::milli>(t1 - t0).count());
            if (againCode != code || Digest(again) != Digest(result)) {
              std::printf("  build %zu differs: code %d digest %016llx\n", b, againCode,
                          static_cast<unsigned long long>(Digest(again)));
            }
          }
        }
        for (size_t b = 0; b < builds.size() && calls > 0; ++b) total[b] += best[b];
        if (code == kMorvendOk) {
          delivered = Delivered{params, chain};
          chain = result;
        }
      }
      if (calls == 0) continue;
      std::printf("%s grey %d: %zu calls, best summed %.1f ms", photo.name.c_str(), int(grey), photo.strokes.size(),
                  total[0]);
      for (size_t b = 1; b < builds.size(); ++b) std::printf("; build %zu %.1f ms (%.2f x)", b, total[b], total[b] / total[0]);
      std::printf("\n");
    }
  }
}
#endif

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using morvend::bench::Case;
  int32_t calls = 1;
  std::vector<Case> cases;
  std::string photos;
  std::vector<std::string> others;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--calls") == 0 && i + 1 < argc) {
      calls = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc) {
      Case c{};
      if (std::sscanf(argv[++i], "%d,%d,%d,%d", &c.roi, &c.channels, &c.grey, &c.continued) != 4) {
        std::fprintf(stderr, "--case wants ROI,CHANNELS,GREY,CONTINUED\n");
        return 2;
      }
      cases.push_back(c);
    } else if (std::strcmp(argv[i], "--library") == 0 && i + 1 < argc) {
      morvend::bench::library = argv[++i];
    } else if (std::strcmp(argv[i], "--fresh-pages") == 0) {
      morvend::bench::freshPages = true;
    } else if (std::strcmp(argv[i], "--against") == 0 && i + 1 < argc) {
      others.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc) {
      photos = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--calls N] [--case ROI,CHANNELS,GREY,CONTINUED]... [--photos DIR] [--library DIR] [--against DIR]... [--fresh-pages]\n",
                   argv[0]);
      return 2;
    }
  }
  if (cases.empty() && photos.empty()) {
    for (int32_t grey : {0, 1})
      for (int32_t channels : {1, 3})
        for (int32_t roi : {400, 800, 1600}) cases.push_back({roi, channels, grey, 0});
    cases.push_back({800, 3, 0, 1});
    cases.push_back({800, 1, 0, 1});
  }
  for (const Case& c : cases) morvend::bench::Run(c, calls);
  if (!photos.empty()) {
#ifdef MORVEND_WITH_PHOTOS
    morvend::bench::RunPhotographs(photos, calls, others);
#else
    std::fprintf(stderr, "built without the tool's image reading: no --photos\n");
    return 2;
#endif
  }
  return 0;
}
