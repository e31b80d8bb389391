// Real-texture accuracy harness: a foreground cut from one photograph laid
// onto another through a known outline, stroked along in pieces of 40 to 150
// pixels as an editor chains them. A failed stroke is tried again twice with
// a shorter reach, as a user would. Two hands: each continuation starts at
// the path's end, or (loose) at the previous stroke's own end jittered by up
// to 4 px. The live-wire tool of OpenCV traces the same planned strokes.
//
// Per family: the share of calls that succeed, the mean and 95th percentile
// distance of the densely sampled path from the true outline, and the share
// of the outline within 2 px of the path (coverage). Morvend runs at the
// editor's defaults (fitToleranceX2 10, cornerScale 6), again at
// fitToleranceX2 2 (the p95 column) and with greyEdges.
//
//   morvend_real_accuracy [--laps N] [--families TEXT] [--library DIR]
//                         [--out FILE] [--dump DIR] [--verbose]
// --families keeps the families whose name contains TEXT; --library loads
// Morvend.dll from DIR; --verbose lists failed strokes on standard error;
// --dump DIR writes every scene of the first lap as a PNG with the strokes
// Morvend was given, its true outline as text, and overlays of both paths
// (true outline green, Morvend red, the peer yellow), each alone and both side
// by side at half size.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "accuracy_support.h"
#include "bench_support.h"
#include "image_io.h"
#include "outline_in_map.h"
#include "overlay.h"
#include "real_families.h"
#include "stage_probe.h"

namespace morvend::bench {
namespace {

constexpr double kCoverageRadius = 2.0;

struct Settings {
  int32_t laps = 3;
  std::string families, library = MORVEND_MODULE_DIR, outPath, dumpFolder;
  bool verbose = false;
};
Settings settings;

// A random source fixed by the plan and the place in it, so that both tools
// get the same shortened strokes and the same loose starts.
std::mt19937 PlaceRandom(const StrokePlan& plan, size_t target, int32_t attempt) {
  return std::mt19937(plan.seed * 2654435761u + uint32_t(target) * 40503u + uint32_t(attempt) * 977u + 1);
}

enum class Hand { kPathEnd, kLoose };

// One tool tracing stroke after stroke, carrying its path.
class Tracer {
 public:
  virtual ~Tracer() = default;
  virtual bool Stroke(IntPoint start, IntPoint end, bool close) = 0;
  virtual std::optional<IntPoint> PathEnd() const = 0;
  virtual std::vector<Point2d> Samples() const = 0;  // the whole path, densely
  virtual std::string LastFailure() const = 0;        // why the last stroke failed
};

IntPoint PixelOf(Point2d p) { return {int32_t(std::floor(p.x)), int32_t(std::floor(p.y))}; }

class MorvendTracer final : public Tracer {
 public:
  MorvendTracer(WholeCall& call, uint8_t greyEdges, int32_t toleranceX2, std::vector<double>* regionShares)
      : call_(call), greyEdges_(greyEdges), toleranceX2_(toleranceX2), regionShares_(regionShares) {}
  bool Stroke(IntPoint start, IntPoint end, bool close) override {
    SmearParams params{start, end, greyEdges_, 0, 0, uint8_t(close), 6, toleranceX2_};
    PathVector path = host::NodesFromChain(chain_);
    if (regionShares_ != nullptr) {
      const StageProbe probe = ProbeStages(call_.image, params, path, settings.library);
      if (probe.regionPixels > 0) regionShares_->push_back(probe.regionShare);
    }
    std::vector<Point2d> result;
    lastCode_ = call_.Call(params, path, &result);
    if (lastCode_ != kMorvendOk) return false;
    chain_ = result;
    return true;
  }
  std::optional<IntPoint> PathEnd() const override {
    if (chain_.empty()) return std::nullopt;
    return PixelOf(chain_.back());
  }
  std::vector<Point2d> Samples() const override { return DenseSamples(chain_); }
  std::string LastFailure() const override {
    return std::to_string(lastCode_) + " " + host::ResultMeaning(lastCode_);
  }

 private:
  WholeCall& call_;
  uint8_t greyEdges_;
  int32_t toleranceX2_;
  std::vector<double>* regionShares_;  // the chosen region's share of the ROI, per call
  std::vector<Point2d> chain_;
  int32_t lastCode_ = kMorvendOk;
};

#ifdef MORVEND_WITH_OPENCV
class PeerTracer final : public Tracer {
 public:
  explicit PeerTracer(host::MemoryImage& image) : image_(image) {}
  bool Stroke(IntPoint start, IntPoint end, bool) override {
    const std::vector<Point2d> trace = PeerTrace(image_, start, end);
    path_.insert(path_.end(), trace.begin(), trace.end());
    return !trace.empty();
  }
  std::optional<IntPoint> PathEnd() const override {
    if (path_.empty()) return std::nullopt;
    return PixelOf(path_.back());
  }
  std::vector<Point2d> Samples() const override { return path_; }
  std::string LastFailure() const override { return "no contour"; }

 private:
  host::MemoryImage& image_;
  std::vector<Point2d> path_;
};
#endif

struct Issued {
  IntPoint start, end;
  bool close, ok;
};

// Draws the lap with `tracer`: a failed stroke is tried again twice, reaching
// 60 % and then 30 % as far along the outline; after a shortened success the
// user aims at the same target again.
std::vector<Issued> DrawLap(const StrokePlan& plan, Hand hand, Tracer& tracer, Stats& stats, const char* label) {
  std::vector<Issued> issued;
  double reachedArc = plan.s0;
  IntPoint lastEnd = plan.first;
  for (size_t k = 0; k < plan.targets.size() && issued.size() < 6 * plan.targets.size();) {
    bool advanced = false;
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
      std::mt19937 random = PlaceRandom(plan, k, attempt);
      const double fraction = attempt == 0 ? 1.0 : attempt == 1 ? 0.6 : 0.3;
      const double arc = reachedArc + fraction * (plan.arcs[k] - reachedArc);
      const IntPoint end = attempt == 0 ? plan.targets[k] : Jittered(AtLength(plan.outline, arc, plan.total), 4, random);
      IntPoint start = lastEnd;
      if (hand == Hand::kLoose && !issued.empty()) start = Jittered({lastEnd.x + 0.5, lastEnd.y + 0.5}, 4, random);
      if (hand == Hand::kPathEnd) start = tracer.PathEnd().value_or(lastEnd);
      const bool close = attempt == 0 && k + 1 == plan.targets.size();
      const bool ok = tracer.Stroke(start, end, close);
      issued.push_back({start, end, close, ok});
      ++stats.strokes;
      if (!ok) {
        if (settings.verbose)
          std::fprintf(stderr, "  %s: stroke %zu (%d,%d)->(%d,%d): %s\n", label, issued.size(), start.x, start.y,
                       end.x, end.y, tracer.LastFailure().c_str());
        continue;
      }
      ++stats.successes;
      reachedArc = arc, lastEnd = end;
      // A short remainder joins the next piece.
      if (attempt == 0 || plan.arcs[k] - reachedArc < 30) ++k;
      advanced = true;
      break;
    }
    if (!advanced) ++k;  // the user gives this piece up and goes on
  }
  return issued;
}

void Measure(const Shape& shape, const std::vector<Point2d>& path, Stats& stats) {
  for (const Point2d& p : path) stats.distances.push_back(test::DistanceToPolygon(p, shape.outline));
  const std::vector<Point2d> outline = Densified(shape.outline, 0.5);
  stats.covered += Coverage(outline, path, kCoverageRadius) * double(outline.size());
  stats.outlineSamples += double(outline.size());
}

// Scene, strokes and overlays for looking at a lap again.
void Dump(const std::string& name, host::MemoryImage& image, const Shape& shape, const std::vector<Issued>& issued,
          const std::vector<Point2d>& ours, const std::vector<Point2d>& peer) {
  const std::string base = settings.dumpFolder + "/" + name;
  tool::Picture picture{image.Width(), image.Height(), 3, image.Pixels()};
  std::string error;
  auto write = [&](const std::string& path, const tool::Picture& p) {
    if (!tool::WritePng(path, p, error)) std::fprintf(stderr, "%s\n", error.c_str());
  };
  write(base + ".png", picture);
  if (FILE* f = std::fopen((base + ".strokes").c_str(), "w")) {
    std::fprintf(f, "# the strokes given to Morvend, in order; the last one closes the path\n");
    for (const Issued& s : issued)
      std::fprintf(f, "%d %d %d %d%s\n", s.start.x, s.start.y, s.end.x, s.end.y, s.ok ? "" : "  # failed");
    std::fclose(f);
  }
  if (FILE* f = std::fopen((base + ".outline").c_str(), "w")) {
    std::fprintf(f, "# the true outline, a closed polygon: x y a line\n");
    for (const Point2d& p : shape.outline) std::fprintf(f, "%.3f %.3f\n", p.x, p.y);
    std::fclose(f);
  }
  // Full size for each tool, and both side by side at half size.
  const View whole{0, 0, image.Width(), image.Height(), 1}, half{0, 0, image.Width(), image.Height(), 2};
  const std::vector<Point2d> outline = Densified(shape.outline, 0.5);
  auto overlay = [&](const View& view, const std::vector<Point2d>& path, Rgb colour) {
    tool::Picture out = ViewOf(image, view);
    DrawPolyline(out, view, outline, {40, 220, 40});
    DrawPolyline(out, view, path, colour);
    return out;
  };
  const Rgb red{255, 40, 40}, yellow{255, 230, 0};
  write(base + "-morvend.png", overlay(whole, ours, red));
  write(base + "-peer.png", overlay(whole, peer, yellow));
  write(base + "-both.png", SideBySide(overlay(half, ours, red), overlay(half, peer, yellow)));
}

struct Row {
  Stats direct, fine, grey, peer;
  std::vector<double> regionShares;
  void Add(const Row& o) {
    direct.Add(o.direct), fine.Add(o.fine), grey.Add(o.grey), peer.Add(o.peer);
    regionShares.insert(regionShares.end(), o.regionShares.begin(), o.regionShares.end());
  }
};

Row RunFamily(const Family& family, Hand hand) {
  Row row;
  const char* handName = hand == Hand::kLoose ? "loose" : "path end";
  for (int32_t lap = 0; lap < settings.laps; ++lap) {
    RealScene scene = MakeScene(family, lap);
    host::MemoryImage& image = scene.image;
    const StrokePlan plan = PlanStrokes(scene.shape.outline, scene.seed + 5);
    WholeCall call(image, settings.library);
    const std::string label = family.name + ", " + handName;
    std::vector<Issued> issued;
    std::vector<Point2d> ours, theirs;
    struct Setup {
      Stats* stats;
      uint8_t grey;
      int32_t toleranceX2;
    };
    for (const Setup& setup : {Setup{&row.direct, 0, 10}, Setup{&row.fine, 0, 2}, Setup{&row.grey, 1, 10}}) {
      MorvendTracer tracer(call, setup.grey, setup.toleranceX2,
                           setup.stats == &row.direct ? &row.regionShares : nullptr);
      Stats stats;
      const std::string what = label + (setup.grey ? ", grey" : "") + ", x2 " + std::to_string(setup.toleranceX2);
      const std::vector<Issued> strokes = DrawLap(plan, hand, tracer, stats, what.c_str());
      const std::vector<Point2d> path = tracer.Samples();
      Measure(scene.shape, path, stats);
      setup.stats->Add(stats);
      if (setup.stats == &row.direct) issued = strokes, ours = path;
    }
#ifdef MORVEND_WITH_OPENCV
    PeerTracer peer(image);
    Stats stats;
    DrawLap(plan, hand, peer, stats, (label + ", peer").c_str());
    theirs = peer.Samples();
    Measure(scene.shape, theirs, stats);
    row.peer.Add(stats);
#endif
    if (!settings.dumpFolder.empty() && lap == 0) {
      std::string name = family.name + "-" + handName;
      for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.') ch = '_';
      Dump(name, image, scene.shape, issued, ours, theirs);
    }
  }
  return row;
}

// A figure, or a dash where there is none (no path at all).
std::string Figure(double v, const char* format) {
  if (std::isnan(v)) return " - |";
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

std::string Cells(Stats& s) {
  return Figure(s.SuccessPercent(), " %.1f%% |") + Figure(s.Mean(), " %.2f |") + Figure(s.Quantile(0.95), " %.2f |") +
         Figure(s.CoverageShare(), " %.3f |");
}

std::string Line(const std::string& family, const char* hand, Row& row) {
  std::string line = "| " + family + " | " + hand + " |" + Cells(row.direct) + Figure(row.fine.Quantile(0.95), " %.2f |") +
                     Cells(row.grey);
  line += row.peer.strokes > 0 ? Cells(row.peer) : std::string(" | | | |");
  std::vector<double> shares = row.regionShares;
  std::sort(shares.begin(), shares.end());
  line += Figure(shares.empty() ? NAN : shares[shares.size() / 2], " %.3f |");
  return line + "\n";
}

// The accuracy goals, checked: "yes", or "no" with the figure that misses.
// Real textures: 97 % of calls succeed, coverage and mean at least as good
// as the peer's, p95 at most 2 px at fitToleranceX2 2, greyEdges at least as
// good as the direct path; the weak synthetic star: 95 % and coverage 0.9.
std::string GoalLine(const std::string& family, const char* hand, bool realTexture, Row& row) {
  auto check = [](bool met, double figure, const char* format) {
    if (met) return std::string(" yes |");
    if (std::isnan(figure)) return std::string(" no (no path) |");
    char text[48];
    std::snprintf(text, sizeof text, format, figure);
    return " no (" + std::string(text) + ") |";
  };
  const double ok = row.direct.SuccessPercent(), coverage = row.direct.CoverageShare();
  const double mean = row.direct.Mean(), fine = row.fine.Quantile(0.95);
  std::string line = "| " + family + " | " + hand + " |";
  if (!realTexture) {
    line += check(ok >= 95, ok, "%.1f%%") + check(coverage >= 0.9, coverage, "%.3f") + " | | |";
    return line + "\n";
  }
  line += check(ok >= 97, ok, "%.1f%%");
  line += check(coverage >= row.peer.CoverageShare(), coverage, "%.3f");
  line += check(mean <= row.peer.Mean(), mean, "%.2f px");
  line += check(fine <= 2.0, fine, "%.2f px");
  const bool grey = row.grey.SuccessPercent() >= ok && row.grey.CoverageShare() >= coverage;
  line += check(grey, row.grey.CoverageShare(), "coverage %.3f");
  return line + "\n";
}

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using namespace morvend::bench;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--verbose") settings.verbose = true;
    else if (arg == "--laps" && hasValue) settings.laps = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--families" && hasValue) settings.families = argv[++i];
    else if (arg == "--library" && hasValue) settings.library = argv[++i];
    else if (arg == "--out" && hasValue) settings.outPath = argv[++i];
    else if (arg == "--dump" && hasValue) settings.dumpFolder = argv[++i];
    else {
      std::fprintf(stderr,
                   "usage: morvend_real_accuracy [--laps N] [--families TEXT] [--library DIR] [--out FILE] "
                   "[--dump DIR] [--verbose]\n");
      return 2;
    }
  }
  if (!settings.dumpFolder.empty()) std::filesystem::create_directories(settings.dumpFolder);
  std::string table =
      "| family | continuation starts at | ok | mean px | p95 px | coverage | p95 px at x2 2 | grey ok | grey mean | "
      "grey p95 | grey coverage | peer ok | peer mean | peer p95 | peer coverage | median region / ROI |\n"
      "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  std::string goals =
      "| family | continuation starts at | success (97 %; synthetic 95 %) | coverage (peer's; synthetic 0.9) | "
      "mean (peer's) | p95 at x2 2 (2 px) | greyEdges (direct's) |\n"
      "|---|---|---|---|---|---|---|\n";
  std::string outlineTable =
      "| family | outline in the map | gaps | longest gap px | pieces |\n"
      "|---|---|---|---|---|\n";
  for (Hand hand : {Hand::kPathEnd, Hand::kLoose}) {
    const char* handName = hand == Hand::kLoose ? "previous end, jittered" : "path end";
    Row pooled;
    for (const Family& family : RealFamilies()) {
      if (family.name.find(settings.families) == std::string::npos) continue;
      Row row = RunFamily(family, hand);
      const std::string line = Line(family.name, handName, row);
      std::fputs(line.c_str(), stderr);
      table += line;
      goals += GoalLine(family.name, handName, family.realTexture, row);
        if (family.realTexture) pooled.Add(row);
      if (hand == Hand::kPathEnd) {
        // The scene of the first lap, as the strokes see it.
        RealScene scene = MakeScene(family, 0);
        const OutlineInMap in =
            MeasureOutlineInMap(scene.image, Densified(scene.shape.outline, 0.5), 0.5, settings.library);
        char text[256];
        std::snprintf(text, sizeof text, "| %s | %.3f | %d | %.1f | %d |\n", family.name.c_str(), in.found, in.gaps,
                      in.longest, in.pieces);
        if (in.measured) outlineTable += text;
      }
    }
    if (pooled.direct.strokes > 0) table += Line("**all real-texture families**", handName, pooled);
  }
#ifdef MORVEND_WITH_OPENCV
  table += "\nThe accuracy goals (in brackets), met or missed:\n\n" + goals;
#endif
  table += "\nThe true outline in the edge detector's map (the first lap's scene, the whole scene as the region; "
           "an outline point counts as found when a map pixel lies in the 3 x 3 block of its pixel; pieces: the "
           "8-connected pieces of the map that the found points lie on):\n\n" + outlineTable;
  std::fputs(table.c_str(), stdout);
  if (!settings.outPath.empty()) {
    if (FILE* f = std::fopen(settings.outPath.c_str(), "w")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}
