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
// --library DIR loads Morvend.dll from DIR, to compare two builds.
#include <valgrind/callgrind.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// FNV-1a over the chain's bytes: any change of any coordinate shows.
uint64_t Digest(const std::vector<Point2d>& chain) {
  uint64_t h = 1469598103934665603ull;
  for (const Point2d& p : chain) {
    unsigned char bytes[16];
    std::memcpy(bytes, &p.x, 8);
    std::memcpy(bytes + 8, &p.y, 8);
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

std::string library = MORVEND_MODULE_DIR;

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
// leaves the path as it was.
void RunPhotographs(const std::string& folder) {
  for (const StrokedPhotograph& photo : LoadStrokedPhotographs(folder)) {
    for (const bool grey : {false, true}) {
      WholeCall call(photo.image, library);
      std::vector<Point2d> chain;
      for (size_t i = 0; i < photo.strokes.size(); ++i) {
        PathVector path = host::NodesFromChain(chain);
        std::vector<Point2d> result;
        const int32_t code = call.Call(PhotoStrokeParams(photo.strokes, i, grey), path, &result);
        if (code == kMorvendOk) chain = result;
        std::printf("%s grey %d stroke %zu: code %d points %zu digest %016llx\n", photo.name.c_str(), int(grey), i,
                    code, result.size(), static_cast<unsigned long long>(Digest(result)));
      }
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
    } else if (std::strcmp(argv[i], "--photos") == 0 && i + 1 < argc) {
      photos = argv[++i];
    } else {
      std::fprintf(stderr, "usage: %s [--calls N] [--case ROI,CHANNELS,GREY,CONTINUED]... [--photos DIR] [--library DIR]\n",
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
    morvend::bench::RunPhotographs(photos);
#else
    std::fprintf(stderr, "built without the tool's image reading: no --photos\n");
    return 2;
#endif
  }
  return 0;
}
