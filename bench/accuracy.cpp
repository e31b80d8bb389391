// Accuracy harness: scenes with known outlines, stroked along in pieces of 40
// to 150 pixels with the stroke ends jittered off the outline, the calls
// chained as an editor chains them. Reports per scene family the success
// rate and the distance of the resulting path from the true outline, and
// the same distances for the live-wire tool of OpenCV when it is available.
//
//   morvend_accuracy [--laps N] [--out FILE] [--library DIR] [--verbose]
// --verbose lists every failed stroke on standard error; --dump DIR writes
// every scene as a BMP with its stroke file, for the morvend tool; --library
// loads Morvend.dll from DIR (to compare builds side by side).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "accuracy_support.h"
#include "bench_support.h"
#include "support/scenes.h"

namespace morvend::bench {
namespace {

// Side of the square scenes in pixels. The widest shapes reach 190 pixels from the centre at 256,
// so their outlines stay within 66 to 446 and keep a margin for jittered stroke ends.
constexpr int32_t kSide = 512;
bool verbose = false;
// Empty means that no scenes are dumped.
std::string dumpFolder;

using Family = Shape;

std::vector<Family> Families() {
  const double c = kSide / 2.0;
  return {DiscShape(c), EllipseShape(c), RoundedRectangleShape(c), StarShape(c), BlobShape(c)};
}

// One way of drawing a scene. Draw turns the numbers into pixels, and main only uses `goal` to put
// a star behind the condition's name in the table.
struct Condition {
  const char* name;
  int32_t contrast;
  double noise, blur;
  bool textured;
  bool goal;  // the conditions the accuracy goals are stated for
};

const Condition kConditions[] = {
    {"c60 n8 b1 flat", 60, 8, 1, false, true},
    {"c60 n8 b1 textured", 60, 8, 1, true, true},
    {"c120 n4 b2 textured", 120, 4, 2, true, false},
    {"c30 n8 b1 flat", 30, 8, 1, false, false},
};

// The result depends only on the arguments, so equal seeds give equal scenes. The tolerance runs
// in main count on this to compare like with like.
host::MemoryImage Draw(const Family& family, const Condition& condition, uint32_t seed) {
  // The channels differ by unequal amounts: contrast 60 gives 160, 150, 165 on 100, 108, 94, which
  // is 60, 42 and 71 levels. The contrast must stay at 150 or below, or the third channel wraps
  // past 255.
  const uint8_t bg = 100, fg = uint8_t(100 + condition.contrast);
  host::MemoryImage image = test::DrawScene(kSide, kSide, 3, family.inside, {fg, uint8_t(fg - 10), uint8_t(fg + 5)},
                                            {bg, uint8_t(bg + 8), uint8_t(bg - 6)}, 4);
  // The order matters: texture is added before the blur and is softened with the shape's edge,
  // while noise comes last and keeps its full strength from pixel to pixel.
  if (condition.textured) test::AddTexture(image, 24, 11);
  test::GaussianBlur(image, condition.blur);
  test::AddNoise(image, condition.noise, seed);
  return image;
}

struct Stroke {
  IntPoint start, end;
};

// Cuts one lap of the outline into strokes, walking by arc length from a random starting point.
// All randomness comes from one generator, so the order of the draws is part of the result: adding
// or moving a draw changes every later stroke for the same seed.
std::vector<Stroke> StrokesAround(const std::vector<Point2d>& outline, uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> piece(40, 150);
  const double total = OutlineLength(outline);
  const double s0 = std::uniform_real_distribution<double>(0, total)(random);
  auto jittered = [&](double s) { return Jittered(AtLength(outline, s, total), 4, random); };
  // Each stroke starts where the previous one was let go, as a user goes on
  // drawing from the end of the path; the lap ends where it began.
  std::vector<Stroke> strokes;
  const IntPoint first = jittered(s0);
  IntPoint from = first;
  double s = s0;
  // A remainder of a pixel or less gets no stroke of its own.
  while (s < s0 + total - 1) {
    // The last piece is cut off at the end of the lap, so it can be shorter than 40 pixels. A disc
    // outline of about 942 pixels gives around ten strokes.
    const double next = std::min(s + piece(random), s0 + total);
    // The closing stroke reuses the very pixel the lap began with; a fresh jitter of the same
    // outline point could land several pixels away.
    const IntPoint to = next >= s0 + total ? first : jittered(next);
    strokes.push_back({from, to});
    from = to;
    s = next;
  }
  return strokes;
}

double DistanceToOutline(Point2d p, const std::vector<Point2d>& outline) {
  return test::DistanceToPolygon(p, outline);
}

// Feeds each successful result into the next call as the existing path. After a failed stroke the
// chain stays as it was, while the next stroke still starts at the failed one's end. Distances are
// taken once, from the final chain, not per stroke.
Stats RunMorvend(const Family& family, const Condition& condition, const std::vector<Stroke>& strokes,
                 WholeCall& call, int32_t toleranceX2) {
  Stats stats;
  std::vector<Point2d> chain;
  for (size_t i = 0; i < strokes.size(); ++i) {
    // The flag after the three zeros is 1 only for the last stroke of the lap.
    SmearParams params{strokes[i].start, strokes[i].end, 0, 0, 0, uint8_t(i + 1 == strokes.size()), 6, toleranceX2};
    PathVector path = host::NodesFromChain(chain);
    std::vector<Point2d> result;
    // The clock covers the library call and the copying of its result, but not the conversion of
    // the chain into nodes above.
    const auto begin = std::chrono::steady_clock::now();
    const int32_t code = call.Call(params, path, &result);
    stats.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    ++stats.strokes;
    if (code == 0) {
      ++stats.successes;
      chain = result;
    } else if (verbose) {
      std::fprintf(stderr, "  %s, %s, x2 %d: stroke %zu (%d,%d)->(%d,%d) gave %d\n", family.name, condition.name,
                   toleranceX2, i + 1, strokes[i].start.x, strokes[i].start.y, strokes[i].end.x, strokes[i].end.y, code);
    }
  }
  for (const Point2d& p : DenseSamples(chain)) stats.distances.push_back(DistanceToOutline(p, family.outline));
  // A chain of k Bezier segments has 3k + 1 points, so 13 points make 4 segments. On a closed path
  // that is also the number of anchors, the shared first and last point counted once.
  stats.anchors = chain.empty() ? 0 : double((chain.size() - 1) / 3);
  // The whole outline counts even when strokes failed, so failures lower the anchors per 100
  // pixels.
  stats.length = OutlineLength(family.outline);
  return stats;
}

#ifdef MORVEND_WITH_OPENCV
// Unlike RunMorvend, this traces every stroke on its own, with nothing carried over, and measures
// the points of each contour. The time includes the tool's preparation of the image, which
// PeerTrace repeats per stroke.
Stats RunPeer(const Family& family, host::MemoryImage& image, const std::vector<Stroke>& strokes) {
  Stats stats;
  for (const Stroke& s : strokes) {
    const auto begin = std::chrono::steady_clock::now();
    const std::vector<Point2d> contour = PeerTrace(image, s.start, s.end);
    stats.milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    ++stats.strokes;
    if (!contour.empty()) ++stats.successes;
    for (const Point2d& p : contour) stats.distances.push_back(DistanceToOutline(p, family.outline));
  }
  return stats;
}
#endif

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using namespace morvend;
  using namespace morvend::bench;
  int32_t laps = 3;
  std::string outPath, library = MORVEND_MODULE_DIR;
  // Only --verbose stands alone, so it is tested first. The other options take the next argument
  // as their value, and parsing stops when none is left. Lap counts below one, or text that atoi
  // reads as 0, become 1.
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--verbose") verbose = true;
    else if (i + 1 < argc && std::string(argv[i]) == "--dump") dumpFolder = argv[++i];
    else if (i + 1 >= argc) break;
    else if (std::string(argv[i]) == "--laps") laps = std::max(1, std::atoi(argv[++i]));
    else if (std::string(argv[i]) == "--out") outPath = argv[++i];
    else if (std::string(argv[i]) == "--library") library = argv[++i];
  }
  std::string table =
      "| scene family | conditions | tolerance x2 | success | mean px | p95 px | max px | anchors / 100 px | ms / call |\n"
      "|---|---|---|---|---|---|---|---|---|\n";
  char line[512];
  for (const Family& family : Families()) {
    for (const Condition& condition : kConditions) {
      for (int32_t toleranceX2 : {2, 10}) {
        Stats total, peer;
        for (int32_t lap = 0; lap < laps; ++lap) {
          // The seed depends on the lap alone: 17, 1017, 2017 and so on. Both tolerances therefore
          // see the same images, and every condition of a family gets the same strokes.
          const uint32_t seed = uint32_t(1000 * lap + 17);
          host::MemoryImage image = Draw(family, condition, seed);
          const std::vector<Stroke> strokes = StrokesAround(family.outline, seed + 3);
          // The scenes are identical for both tolerances, so they are written only in the first of
          // the two runs.
          if (!dumpFolder.empty() && toleranceX2 == 2) {
            std::string name = std::string(family.name) + "-" + condition.name + "-" + std::to_string(lap);
            // Keeps spaces out of the file names, as in rounded_rectangle-c60_n8_b1_flat-0.
            std::replace(name.begin(), name.end(), ' ', '_');
            WriteBmp(dumpFolder + "/" + name + ".bmp", image);
            if (FILE* f = std::fopen((dumpFolder + "/" + name + ".strokes").c_str(), "w")) {
              for (const Stroke& s : strokes) std::fprintf(f, "%d %d %d %d\n", s.start.x, s.start.y, s.end.x, s.end.y);
              std::fclose(f);
            }
          }
          // The image is passed by value, so the call works on its own copy and `image` is still
          // there for the peer below.
          WholeCall call(image, library);
          total.Add(RunMorvend(family, condition, strokes, call, toleranceX2));
#ifdef MORVEND_WITH_OPENCV
          // The peer has no tolerance setting, so one run per condition is enough.
          if (toleranceX2 == 2) peer.Add(RunPeer(family, image, strokes));
#endif
        }
        // Anchors and length are both summed over the laps, so their ratio is the average: 12
        // anchors per lap on 942 pixels give 1.27. The star's corners force anchors, so its column
        // shows NAN.
        const double anchorsPer100 = family.smooth ? 100.0 * total.anchors / total.length : NAN;
        std::snprintf(line, sizeof line, "| %s | %s%s | %d | %.1f%% | %.2f | %.2f | %.2f | %.2f | %.2f |\n", family.name,
                      condition.name, condition.goal ? " *" : "", toleranceX2,
                      100.0 * total.successes / std::max(1, total.strokes), total.Mean(), total.Quantile(0.95),
                      total.Quantile(1.0), anchorsPer100, total.milliseconds / std::max(1, total.strokes));
        table += line;
        // Without OpenCV, and in the second tolerance run, the peer has no strokes and gets no
        // row.
        if (peer.strokes > 0) {
          std::snprintf(line, sizeof line, "| %s | %s%s | OpenCV live wire | %.1f%% | %.2f | %.2f | %.2f | | %.2f |\n",
                        family.name, condition.name, condition.goal ? " *" : "",
                        100.0 * peer.successes / std::max(1, peer.strokes), peer.Mean(), peer.Quantile(0.95),
                        peer.Quantile(1.0), peer.milliseconds / std::max(1, peer.strokes));
          table += line;
        }
        std::fputs(line, stderr);
      }
    }
  }
  // The full table goes to standard output only here, so redirecting it leaves the progress rows
  // on standard error out.
  std::fputs(table.c_str(), stdout);
  if (!outPath.empty()) {
    if (FILE* f = std::fopen(outPath.c_str(), "w")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}
