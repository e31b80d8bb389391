// Real-texture accuracy harness: a foreground cut from one photograph laid
// onto another through a known outline, stroked along in pieces of 40 to 150
// pixels as an editor chains them. A failed stroke is tried again twice with
// a shorter reach, as a user would. Two hands: each continuation starts at
// the path's end, or (loose) at the previous stroke's own end jittered by up
// to 4 px. The live-wire tool of OpenCV traces the same planned strokes.
//
// Every family (real_families.h) has --scenes scenes: the shape moved,
// turned and resized, other parts of the photographs, other noise. Per
// family, pooled over its scenes and both hands, each with the 10th to 90th
// percentile of the per-scene figure: the share of calls that succeed, the
// mean and 95th percentile distance of the densely sampled path from the
// true outline, the share of the outline within 2 px of the path
// (coverage), anchors per 100 px of path, the share of delivered calls whose
// path ends more than 2 px off the outline, and the chosen contour region's
// share of the call's region (the median over calls). Morvend runs at the
// editor's defaults (fitToleranceX2 10, cornerScale 6), and with greyEdges.
//
//   morvend_real_accuracy [--tuning | --held-out | --all] [--scenes N]
//                         [--families TEXT] [--library DIR]... [--jobs N]
//                         [--out FILE] [--dump DIR] [--verbose]
// --tuning (the default) runs the families open to tuning, --held-out only
// the held-out ones, --all both; --families keeps those whose name contains
// TEXT; --library loads the modules from DIR, and given more than once
// compares the folders side by side (rows A, B, ...) on the same scenes and
// strokes; --jobs runs that many scenes at once, each in its own process
// (calls of one module must not overlap in a process); --verbose lists
// failed strokes on standard error; --dump DIR writes every scene of
// every family as a PNG with the strokes Morvend was given, its true outline
// as text, and overlays of both paths (true outline green, Morvend of the
// first --library red, the peer yellow), each alone and both side by side at
// half size.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <type_traits>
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

constexpr double kCoverageRadius = 2.0, kEndOffDistance = 2.0, kOutlineSpacing = 0.5;

enum class Selection { kTuning, kHeldOut, kAll };

struct Settings {
  int32_t scenes = 8;
  int32_t jobs = std::max(1, int32_t(std::thread::hardware_concurrency()) / 2);
  Selection selection = Selection::kTuning;
  std::string families, outPath, dumpFolder;
  std::vector<std::string> libraries;  // MORVEND_MODULE_DIR when none is given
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

// Morvend at the editor's defaults (cornerScale 6, fitToleranceX2 10). With
// `regionShares` it probes every call's stages first and keeps the chosen
// region's share of the ROI.
class MorvendTracer final : public Tracer {
 public:
  MorvendTracer(WholeCall& call, const std::string& library, uint8_t greyEdges, std::vector<double>* regionShares)
      : call_(call), library_(library), greyEdges_(greyEdges), regionShares_(regionShares) {}
  bool Stroke(IntPoint start, IntPoint end, bool close) override {
    SmearParams params{start, end, greyEdges_, 0, 0, uint8_t(close), 6, 10};
    PathVector path = host::NodesFromChain(chain_);
    if (regionShares_ != nullptr) {
      const StageProbe probe = ProbeStages(call_.image, params, path, library_, lastDelivered_);
      if (probe.regionPixels > 0) regionShares_->push_back(probe.regionShare);
    }
    std::vector<Point2d> result;
    lastCode_ = call_.Call(params, path, &result);
    if (lastCode_ != kMorvendOk) return false;
    chain_ = result;
    ends_.push_back(chain_.back());
    lastDelivered_ = LastStroke{start.x, start.y, end.x, end.y};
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
  int32_t Anchors() const { return chain_.empty() ? 0 : int32_t(chain_.size() - 1) / 3 + 1; }
  const std::vector<Point2d>& Ends() const { return ends_; }  // the path's end after each delivered call

 private:
  WholeCall& call_;
  const std::string& library_;
  uint8_t greyEdges_;
  std::vector<double>* regionShares_;
  std::vector<Point2d> chain_, ends_;
  std::optional<LastStroke> lastDelivered_;  // as the module remembers it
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

double PathLength(const std::vector<Point2d>& path) {
  double length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += std::hypot(path[i].x - path[i - 1].x, path[i].y - path[i - 1].y);
  return length;
}

// `outline`: the shape's outline densified to kOutlineSpacing.
void Measure(const Shape& shape, const std::vector<Point2d>& outline, const std::vector<Point2d>& path, Stats& stats) {
  for (const Point2d& p : path) stats.distances.push_back(test::DistanceToPolygon(p, shape.outline));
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
  const std::vector<Point2d> outline = Densified(shape.outline, kOutlineSpacing);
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

// What one tool did on one scene with one hand.
struct Lap {
  Stats stats;  // distances, calls, coverage; anchors and length of the path
  int32_t endsMeasured = 0, endsOff = 0;
  std::vector<double> regionShares;
  void Add(const Lap& o) {
    stats.Add(o.stats);
    endsMeasured += o.endsMeasured, endsOff += o.endsOff;
    regionShares.insert(regionShares.end(), o.regionShares.begin(), o.regionShares.end());
  }
};

constexpr int32_t kHands = 2;
const Hand kHandOrder[kHands] = {Hand::kPathEnd, Hand::kLoose};
const char* HandName(Hand hand) { return hand == Hand::kLoose ? "loose" : "path end"; }

struct LibraryResult {
  Lap direct[kHands], grey[kHands];
  OutlineInMap outline;  // measured on the first scene only
};

struct SceneResult {
  std::vector<LibraryResult> libraries;  // in the order of settings.libraries
  Lap peer[kHands];
};

// Every field of a result, for writing it out of a worker process and
// reading it back.
template <typename Visit>
void VisitLap(Lap& lap, Visit& visit) {
  Stats& s = lap.stats;
  visit(s.distances), visit(s.strokes), visit(s.successes), visit(s.covered), visit(s.outlineSamples);
  visit(s.anchors), visit(s.length), visit(s.milliseconds);
  visit(lap.endsMeasured), visit(lap.endsOff), visit(lap.regionShares);
}

template <typename Visit>
void VisitScene(SceneResult& result, Visit& visit) {
  for (LibraryResult& library : result.libraries) {
    for (int32_t h = 0; h < kHands; ++h) VisitLap(library.direct[h], visit), VisitLap(library.grey[h], visit);
    visit(library.outline);
  }
  for (Lap& lap : result.peer) VisitLap(lap, visit);
}

struct Writer {
  std::string bytes;
  template <typename T>
  void operator()(const T& value) {
    if constexpr (std::is_same_v<T, std::vector<double>>) {
      const uint64_t n = value.size();
      bytes.append(reinterpret_cast<const char*>(&n), sizeof n);
      bytes.append(reinterpret_cast<const char*>(value.data()), n * sizeof(double));
    } else {
      static_assert(std::is_trivially_copyable_v<T>);
      bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
  }
};

struct Reader {
  const std::string& bytes;
  size_t at = 0;
  bool ok = true;
  void Take(void* to, size_t n) {
    ok = ok && at + n <= bytes.size();
    if (!ok) return;
    std::memcpy(to, bytes.data() + at, n);
    at += n;
  }
  template <typename T>
  void operator()(T& value) {
    if constexpr (std::is_same_v<T, std::vector<double>>) {
      uint64_t n = 0;
      Take(&n, sizeof n);
      if (!ok || n > (bytes.size() - at) / sizeof(double)) {
        ok = false;
        return;
      }
      value.resize(n);
      Take(value.data(), n * sizeof(double));
    } else {
      Take(&value, sizeof value);
    }
  }
};

std::string FileName(std::string name) {
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.') ch = '_';
  return name;
}

// One scene: every library with both hands, directly and with greyEdges, and
// the peer on the same planned strokes.
SceneResult RunScene(const Family& family, int32_t index) {
  RealScene scene = MakeScene(family, index);
  const StrokePlan plan = PlanStrokes(scene.shape.outline, scene.seed + 5);
  const std::vector<Point2d> outline = Densified(scene.shape.outline, kOutlineSpacing);
  const bool dump = !settings.dumpFolder.empty();
  SceneResult result;
  result.libraries.resize(settings.libraries.size());
  std::vector<Issued> issued[kHands];
  std::vector<Point2d> ours[kHands], theirs[kHands];
  for (size_t l = 0; l < settings.libraries.size(); ++l) {
    const std::string& library = settings.libraries[l];
    WholeCall call(scene.image, library);
    for (int32_t h = 0; h < kHands; ++h) {
      for (const uint8_t grey : {uint8_t(0), uint8_t(1)}) {
        Lap& lap = grey ? result.libraries[l].grey[h] : result.libraries[l].direct[h];
        MorvendTracer tracer(call, library, grey, grey ? nullptr : &lap.regionShares);
        const std::string label = family.name + " #" + std::to_string(index) + ", " + HandName(kHandOrder[h]) +
                                  (grey ? ", grey" : "") + ", " + library;
        const std::vector<Issued> strokes = DrawLap(plan, kHandOrder[h], tracer, lap.stats, label.c_str());
        const std::vector<Point2d> path = tracer.Samples();
        Measure(scene.shape, outline, path, lap.stats);
        lap.stats.anchors += tracer.Anchors();
        lap.stats.length += PathLength(path);
        for (const Point2d& end : tracer.Ends()) {
          ++lap.endsMeasured;
          lap.endsOff += test::DistanceToPolygon(end, scene.shape.outline) > kEndOffDistance ? 1 : 0;
        }
        if (l == 0 && !grey) issued[h] = strokes, ours[h] = path;
      }
    }
    if (index == 0) result.libraries[l].outline = MeasureOutlineInMap(scene.image, outline, kOutlineSpacing, library);
  }
#ifdef MORVEND_WITH_OPENCV
  for (int32_t h = 0; h < kHands; ++h) {
    PeerTracer peer(scene.image);
    const std::string label = family.name + " #" + std::to_string(index) + ", " + HandName(kHandOrder[h]) + ", peer";
    DrawLap(plan, kHandOrder[h], peer, result.peer[h].stats, label.c_str());
    theirs[h] = peer.Samples();
    Measure(scene.shape, outline, theirs[h], result.peer[h].stats);
  }
#endif
  if (dump)
    for (int32_t h = 0; h < kHands; ++h)
      Dump(FileName(family.name + "-" + std::to_string(index) + "-" + HandName(kHandOrder[h])), scene.image, scene.shape, issued[h], ours[h],
           theirs[h]);
  return result;
}

struct Job {
  size_t family;
  int32_t scene;
};

// Runs the jobs, up to settings.jobs at a time, each in a worker process of
// its own that hands its result back through a file; with one job at a time,
// in this process. False when a worker failed.
bool RunJobs(const std::vector<Family>& families, const std::vector<Job>& jobs, std::vector<SceneResult>& results) {
  results.assign(jobs.size(), SceneResult{});
  auto report = [&](size_t done, size_t j) {
    std::fprintf(stderr, "[%zu/%zu] %s, scene %d\n", done, jobs.size(), families[jobs[j].family].name.c_str(),
                 jobs[j].scene);
  };
  if (settings.jobs <= 1) {
    for (size_t j = 0; j < jobs.size(); ++j) {
      results[j] = RunScene(families[jobs[j].family], jobs[j].scene);
      report(j + 1, j);
    }
    return true;
  }
  char pattern[] = "/tmp/morvend-real-accuracy-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  const std::filesystem::path folder = pattern;
  auto resultFile = [&](size_t j) { return folder / ("scene-" + std::to_string(j)); };
  std::map<pid_t, size_t> running;
  size_t next = 0, done = 0;
  bool ok = true;
  std::fflush(nullptr);
  while (ok && (next < jobs.size() || !running.empty())) {
    if (next < jobs.size() && int32_t(running.size()) < settings.jobs) {
      const pid_t pid = fork();
      if (pid == 0) {
        SceneResult result = RunScene(families[jobs[next].family], jobs[next].scene);
        Writer writer;
        VisitScene(result, writer);
        std::ofstream(resultFile(next), std::ios::binary) << writer.bytes;
        std::fflush(nullptr);
        _exit(0);
      }
      if (pid < 0) {
        ok = false;
        break;
      }
      running[pid] = next++;
      continue;
    }
    int status = 0;
    const pid_t pid = wait(&status);
    const auto found = running.find(pid);
    if (found == running.end()) continue;
    const size_t j = found->second;
    running.erase(found);
    std::ifstream in(resultFile(j), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    results[j].libraries.resize(settings.libraries.size());
    Reader reader{bytes};
    VisitScene(results[j], reader);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reader.ok || reader.at != bytes.size()) {
      std::fprintf(stderr, "the worker for %s, scene %d failed\n", families[jobs[j].family].name.c_str(),
                   jobs[j].scene);
      ok = false;
    }
    report(++done, j);
  }
  for (const auto& [pid, j] : running) waitpid(pid, nullptr, 0);
  std::filesystem::remove_all(folder);
  return ok;
}

// ---- Figures and tables.

struct Figures {
  double success, mean, p95, coverage, anchorsPer100, endsOff, region;
};

double Median(std::vector<double> v) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

Figures FiguresOf(Lap lap) {
  Stats& s = lap.stats;
  return {s.SuccessPercent(),
          s.Mean(),
          s.Quantile(0.95),
          s.CoverageShare(),
          s.length > 0 ? 100.0 * s.anchors / s.length : NAN,
          lap.endsMeasured > 0 ? 100.0 * lap.endsOff / lap.endsMeasured : NAN,
          Median(lap.regionShares)};
}

// One tool on one family: pooled over every scene and both hands, and the
// figures of each scene (both hands pooled).
struct Pooled {
  Lap all;
  std::vector<Figures> perScene;
  Figures figures{};
  void AddScene(const Lap& hands) {
    all.Add(hands);
    perScene.push_back(FiguresOf(hands));
  }
  void Finish() { figures = FiguresOf(all); }
};

// The q-th quantile (linear between ranks) of one figure over the scenes.
double SceneQuantile(const std::vector<Figures>& scenes, double Figures::*figure, double q) {
  std::vector<double> v;
  for (const Figures& f : scenes)
    if (!std::isnan(f.*figure)) v.push_back(f.*figure);
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  const double at = q * double(v.size() - 1);
  const size_t lo = size_t(std::floor(at)), hi = std::min(v.size() - 1, lo + 1);
  return v[lo] + (v[hi] - v[lo]) * (at - double(lo));
}

std::string Format(double v, const char* format) {
  if (std::isnan(v)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// The pooled figure and, in brackets, its range over the scenes (10th to
// 90th percentile).
std::string Cell(const Pooled& p, double Figures::*figure, const char* format) {
  if (std::isnan(p.figures.*figure)) return " - |";
  std::string cell = " " + Format(p.figures.*figure, format);
  if (p.perScene.size() > 1)
    cell += " (" + Format(SceneQuantile(p.perScene, figure, 0.1), format) + "–" +
            Format(SceneQuantile(p.perScene, figure, 0.9), format) + ")";
  return cell + " |";
}

struct FamilyRow {
  const Family* family;
  std::vector<Pooled> direct, grey;  // per library
  Pooled peer;
  std::vector<Pooled> directByHand[kHands], peerByHand[kHands];
  std::vector<OutlineInMap> outline;
};

const char* SetName(const Family& family) { return family.heldOut ? "held out" : "tuning"; }

std::string LibraryLabel(size_t l) { return std::string(1, char('A' + l)); }

std::string TableLine(const FamilyRow& row, size_t l) {
  const Pooled &d = row.direct[l], &g = row.grey[l], &p = row.peer;
  std::string line = "| " + row.family->name + " | " + SetName(*row.family) + " | " + LibraryLabel(l) + " |";
  line += Cell(d, &Figures::success, "%.1f") + Cell(p, &Figures::success, "%.1f");
  line += Cell(d, &Figures::coverage, "%.3f") + Cell(p, &Figures::coverage, "%.3f");
  line += Cell(d, &Figures::mean, "%.2f") + Cell(p, &Figures::mean, "%.2f");
  line += Cell(d, &Figures::p95, "%.1f") + Cell(p, &Figures::p95, "%.1f");
  line += Cell(d, &Figures::anchorsPer100, "%.2f") + Cell(d, &Figures::endsOff, "%.1f");
  line += Cell(d, &Figures::region, "%.3f");
  line += Cell(g, &Figures::success, "%.1f") + Cell(g, &Figures::coverage, "%.3f");
  return line + "\n";
}

// The goals, checked on the pooled figures: "yes", or "no" with the figure
// that misses. Real textures: 99 % of calls succeed, coverage at least the
// peer's and mean at most the peer's, at most 3 anchors per 100 px, at most
// 5 % of calls ending more than 2 px off the outline, the median region at
// most a quarter of the call's region; greyEdges 97 % and coverage within
// 0.05 of the direct path's. The weak synthetic star: 97 % and coverage 0.95.
std::string GoalLine(const FamilyRow& row, size_t l) {
  auto check = [](bool met, double figure, const char* format) {
    if (met) return std::string(" yes |");
    if (std::isnan(figure)) return std::string(" no (none) |");
    return " no (" + Format(figure, format) + ") |";
  };
  const Figures &d = row.direct[l].figures, &g = row.grey[l].figures, &p = row.peer.figures;
  std::string line = "| " + row.family->name + " | " + SetName(*row.family) + " | " + LibraryLabel(l) + " |";
  if (!row.family->realTexture) {
    line += check(d.success >= 97, d.success, "%.1f %%") + check(d.coverage >= 0.95, d.coverage, "%.3f");
    return line + " | | | | | |\n";
  }
  line += check(d.success >= 99, d.success, "%.1f %%");
  line += check(d.coverage >= p.coverage, d.coverage, "%.3f");
  line += check(d.mean <= p.mean, d.mean, "%.2f px");
  line += check(d.anchorsPer100 <= 3, d.anchorsPer100, "%.2f");
  line += check(d.endsOff <= 5, d.endsOff, "%.1f %%");
  line += check(d.region <= 0.25, d.region, "%.3f");
  line += check(g.success >= 97, g.success, "%.1f %%");
  line += check(g.coverage >= d.coverage - 0.05, g.coverage, "%.3f");
  return line + "\n";
}

bool Selected(const Family& family) {
  if (family.name.find(settings.families) == std::string::npos) return false;
  if (settings.selection == Selection::kAll) return true;
  return family.heldOut == (settings.selection == Selection::kHeldOut);
}

std::string Tables(std::vector<FamilyRow>& rows, double seconds) {
  const size_t libraries = settings.libraries.size();
  std::string out;
  char text[512];
  std::snprintf(text, sizeof text,
                "%d scenes per family, both hands; %d worker processes on %u cores; %.0f s in all.\n\n",
                settings.scenes, settings.jobs, std::thread::hardware_concurrency(), seconds);
  out += text;
  for (size_t l = 0; l < libraries; ++l) out += "- " + LibraryLabel(l) + ": `" + settings.libraries[l] + "`\n";
  out += "\nEach figure pooled over the family's scenes and both hands, in brackets its 10th to 90th percentile "
         "over the scenes. Anchors per 100 px of path; ends off: delivered calls whose path ends more than 2 px "
         "off the outline; region: the chosen contour region's share of the call's region, the median over calls.\n\n";
  out += "| family | set | lib | ok % | peer ok % | coverage | peer coverage | mean px | peer mean px | p95 px | "
         "peer p95 px | anchors / 100 px | ends off % | region / ROI | grey ok % | grey coverage |\n"
         "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const FamilyRow& row : rows)
    for (size_t l = 0; l < libraries; ++l) out += TableLine(row, l);

  // Every real-texture family of each set together, and each hand alone.
  out += "\nAll real-texture families of a set together, by the hand's continuation:\n\n"
         "| set | lib | continuation starts at | ok % | peer ok % | coverage | peer coverage | mean px | peer mean px | "
         "anchors / 100 px | ends off % | region / ROI |\n|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const bool heldOut : {false, true}) {
    for (size_t l = 0; l < libraries; ++l) {
      for (int32_t h = -1; h < kHands; ++h) {
        Pooled d, p;
        for (FamilyRow& row : rows) {
          if (!row.family->realTexture || row.family->heldOut != heldOut) continue;
          const Pooled& ours = h < 0 ? row.direct[l] : row.directByHand[h][l];
          const Pooled& peer = h < 0 ? row.peer : row.peerByHand[h][0];
          d.all.Add(ours.all), p.all.Add(peer.all);
        }
        if (d.all.stats.strokes == 0) continue;
        d.Finish(), p.Finish();
        const std::string set = heldOut ? "held out" : "tuning";
        out += "| " + set + " | " + LibraryLabel(l) + " | " + (h < 0 ? "both" : HandName(kHandOrder[h])) + " |";
        out += Cell(d, &Figures::success, "%.1f") + Cell(p, &Figures::success, "%.1f");
        out += Cell(d, &Figures::coverage, "%.3f") + Cell(p, &Figures::coverage, "%.3f");
        out += Cell(d, &Figures::mean, "%.2f") + Cell(p, &Figures::mean, "%.2f");
        out += Cell(d, &Figures::anchorsPer100, "%.2f") + Cell(d, &Figures::endsOff, "%.1f");
        out += Cell(d, &Figures::region, "%.3f") + "\n";
      }
    }
  }
#ifdef MORVEND_WITH_OPENCV
  out += "\nThe goals (in brackets), met or missed:\n\n"
         "| family | set | lib | success (99 %; synthetic 97 %) | coverage (peer's; synthetic 0.95) | mean (peer's) | "
         "anchors (3 / 100 px) | ends off (5 %) | region (0.25) | grey success (97 %) | grey coverage (direct's - "
         "0.05) |\n|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const FamilyRow& row : rows)
    for (size_t l = 0; l < libraries; ++l) out += GoalLine(row, l);
#endif
  out += "\nThe true outline in the edge detector's map (the first scene, the whole scene as the region; an outline "
         "point counts as found when a map pixel lies in the 3 x 3 block of its pixel; pieces: the 8-connected "
         "pieces of the map that the found points lie on):\n\n"
         "| family | lib | outline in the map | gaps | longest gap px | pieces |\n|---|---|---|---|---|---|\n";
  for (const FamilyRow& row : rows)
    for (size_t l = 0; l < libraries; ++l) {
      const OutlineInMap& in = row.outline[l];
      if (!in.measured) continue;
      std::snprintf(text, sizeof text, "| %s | %s | %.3f | %d | %.1f | %d |\n", row.family->name.c_str(),
                    LibraryLabel(l).c_str(), in.found, in.gaps, in.longest, in.pieces);
      out += text;
    }
  return out;
}

int Usage() {
  std::fprintf(stderr,
               "usage: morvend_real_accuracy [--tuning | --held-out | --all] [--scenes N] [--families TEXT] "
               "[--library DIR]... [--jobs N] [--out FILE] [--dump DIR] [--verbose]\n");
  return 2;
}

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using namespace morvend::bench;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--verbose") settings.verbose = true;
    else if (arg == "--tuning") settings.selection = Selection::kTuning;
    else if (arg == "--held-out") settings.selection = Selection::kHeldOut;
    else if (arg == "--all") settings.selection = Selection::kAll;
    else if (arg == "--scenes" && hasValue) settings.scenes = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--jobs" && hasValue) settings.jobs = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--families" && hasValue) settings.families = argv[++i];
    else if (arg == "--library" && hasValue) settings.libraries.push_back(argv[++i]);
    else if (arg == "--out" && hasValue) settings.outPath = argv[++i];
    else if (arg == "--dump" && hasValue) settings.dumpFolder = argv[++i];
    else return Usage();
  }
  if (settings.libraries.empty()) settings.libraries.push_back(MORVEND_MODULE_DIR);
  if (!settings.dumpFolder.empty()) std::filesystem::create_directories(settings.dumpFolder);
  const auto started = std::chrono::steady_clock::now();

  const std::vector<Family> families = RealFamilies();
  std::vector<Job> jobs;
  for (size_t f = 0; f < families.size(); ++f)
    if (Selected(families[f]))
      for (int32_t s = 0; s < settings.scenes; ++s) jobs.push_back({f, s});
  std::vector<SceneResult> results;
  if (!RunJobs(families, jobs, results)) return 1;

  const size_t libraries = settings.libraries.size();
  std::vector<FamilyRow> rows;
  std::map<size_t, size_t> rowOf;
  for (size_t j = 0; j < jobs.size(); ++j) {
    if (!rowOf.count(jobs[j].family)) {
      rowOf[jobs[j].family] = rows.size();
      FamilyRow row{&families[jobs[j].family], std::vector<Pooled>(libraries), std::vector<Pooled>(libraries), {}, {}, {},
                    std::vector<OutlineInMap>(libraries)};
      for (int32_t h = 0; h < kHands; ++h) row.directByHand[h].resize(libraries), row.peerByHand[h].resize(1);
      rows.push_back(std::move(row));
    }
    FamilyRow& row = rows[rowOf[jobs[j].family]];
    SceneResult& result = results[j];
    Lap peer;
    for (int32_t h = 0; h < kHands; ++h) peer.Add(result.peer[h]), row.peerByHand[h][0].all.Add(result.peer[h]);
    row.peer.AddScene(peer);
    for (size_t l = 0; l < libraries; ++l) {
      Lap direct, grey;
      for (int32_t h = 0; h < kHands; ++h) {
        direct.Add(result.libraries[l].direct[h]), grey.Add(result.libraries[l].grey[h]);
        row.directByHand[h][l].all.Add(result.libraries[l].direct[h]);
      }
      row.direct[l].AddScene(direct), row.grey[l].AddScene(grey);
      if (jobs[j].scene == 0) row.outline[l] = result.libraries[l].outline;
    }
  }
  for (FamilyRow& row : rows) {
    row.peer.Finish();
    for (size_t l = 0; l < libraries; ++l) row.direct[l].Finish(), row.grey[l].Finish();
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::string table = Tables(rows, seconds);
  std::fputs(table.c_str(), stdout);
  if (!settings.outPath.empty()) {
    if (FILE* f = std::fopen(settings.outPath.c_str(), "w")) {
      std::fputs(table.c_str(), f);
      std::fclose(f);
    }
  }
  return 0;
}
