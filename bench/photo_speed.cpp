// Speed on real photographs: every call of the real-texture families (and of
// the photographs with hand-placed strokes) timed with the library's own
// team and on one thread, direct and with greyEdges, beside OpenCV's live
// wire on the same strokes, with the chosen region's size and the search
// graph's node count of each call. The synthetic speed scenes (400, 800 and
// 1600 pixels wide, three channels) are timed in the same run, between the
// families, so that every ratio below is taken under the same load. The worst
// case closes the table: long strokes across fur and grass whose region of
// interest is 1600 x 1600.
//
//   morvend_photo_speed [--scenes N] [--families TEXT] [--photos DIR]
//                       [--library DIR] [--against DIR] [--quick] [--worst-case]
//                       [--synthetic-only] [--keep-folders]
//
// --against DIR: the build in DIR beside this one, on the team pens'
// strokes (direct and greyEdges), each of its calls next to this one's with
// the same path, before it on every other stroke: two more columns, its
// time over this build's (median of the per-call ratios); and on the
// synthetic scenes, a line of its medians. A row counts the calls whose
// result code or path differ between the two builds.
// --quick: one scene a family, fewer synthetic calls, no worst case;
// --worst-case: only the worst case (and the synthetic references);
// --synthetic-only: the synthetic scenes alone, 21 rounds;
// --keep-folders: the pens' copies of the modules stay in the temporary
// folder (for a profiler that reads the modules after the run).
// Each of the four pens (team or one thread, direct or greyEdges) is its own
// copy of the modules, so that each remembers only its own strokes, and all
// four follow the same strokes: a stroke of a family starts at the end of
// the pen's path (or at the plan's first point) and aims at the plan's next
// target, a hand-placed one is taken as its file gives it; the last one
// closes the path.
#include <omp.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "accuracy_support.h"
#include "bench_support.h"
#include "photo_strokes.h"
#include "real_families.h"
#include "real_scenes.h"
#include "speed_strokes.h"
#include "stage_probe.h"

namespace morvend::bench {
namespace {

struct Settings {
  int32_t scenes = 1;
  std::string families, photos = MORVEND_SOURCE_DIR "/docs/photos", library = MORVEND_MODULE_DIR;
  std::string against;  // another build's module folder, timed beside on the team pens' strokes
  bool quick = false;
  bool worstOnly = false;
  bool syntheticOnly = false;
  bool keepFolders = false;
};
Settings settings;

double Milliseconds(const std::function<void()>& work) {
  const auto begin = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
}

double Quantile(std::vector<double> values, double q) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}
double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }
double P95(const std::vector<double>& values) { return Quantile(values, 0.95); }

// The module folder copied `count` times: one module instance per pen.
std::vector<std::string> PenFolders(int32_t count, const std::string& source, const std::string& tag) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("morvend-photo-speed-" + std::to_string(getpid()));
  std::vector<std::string> folders;
  for (int32_t i = 0; i < count; ++i) {
    const fs::path folder = base / (tag + std::to_string(i));
    fs::create_directories(folder);
    for (const char* module : {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"})
      fs::copy_file(fs::path(source) / module, folder / module, fs::copy_options::overwrite_existing);
    folders.push_back(folder.string());
  }
  return folders;
}

// The host allocator of each pen's module folder, kept for the whole run as
// an editor keeps its allocator for the session: only the session's first
// call takes its blocks fresh from the system.
host::CountingAllocator& SessionAllocator(const std::string& folder) {
  static std::map<std::string, host::CountingAllocator> allocators;
  return allocators[folder];
}

// One pen: its own module instance, its host and its path.
struct Pen {
  Pen(const host::MemoryImage& image, const std::string& folder, bool grey, bool oneThread)
      : call(image, folder), folder(folder), grey(grey), oneThread(oneThread) {
    call.services.allocator = &SessionAllocator(folder);
  }

  // From the path's end, or from `from` while there is no path.
  SmearParams Params(IntPoint from, IntPoint end, bool close) const {
    const IntPoint start = chain.empty() ? from
                                         : IntPoint{int32_t(std::floor(chain.back().x)), int32_t(std::floor(chain.back().y))};
    return SmearParams{start, end, uint8_t(grey), 0, 0, uint8_t(close), 6, 10};
  }
  // Milliseconds of the call; the path grows when it delivers.
  double Stroke(const SmearParams& params, int32_t& code) {
    PathVector path = host::NodesFromChain(chain);
    std::vector<Point2d> result;
    const int saved = omp_get_max_threads();
    if (oneThread) omp_set_num_threads(1);
    const double ms = Milliseconds([&] { code = call.Call(params, path, &result); });
    omp_set_num_threads(saved);
    if (code == kMorvendOk) {
      chain = result;
      last = LastStroke{params.strokeStart.x, params.strokeStart.y, params.strokeEnd.x, params.strokeEnd.y};
    }
    return ms;
  }

  WholeCall call;
  std::string folder;
  bool grey, oneThread;
  std::vector<Point2d> chain;
  std::optional<LastStroke> last;  // as the module remembers it
};

// Everything measured over a set of calls.
struct Figures {
  std::vector<double> team, one, greyTeam, greyOne, peer, region, nodes, greyRegion, greyNodes;
  std::vector<double> beforeTeam, beforeGrey;  // --against: that build's time over this one's, per call
  int32_t calls = 0, delivered = 0, mismatches = 0;
  int32_t againstDiffers = 0;  // --against: calls whose code or path differ from that build's

  void Add(const Figures& o) {
    using Pair = std::pair<std::vector<double>*, const std::vector<double>*>;
    for (auto [to, from] : {Pair{&team, &o.team}, Pair{&one, &o.one}, Pair{&greyTeam, &o.greyTeam},
                            Pair{&greyOne, &o.greyOne}, Pair{&peer, &o.peer}, Pair{&region, &o.region},
                            Pair{&nodes, &o.nodes}, Pair{&greyRegion, &o.greyRegion}, Pair{&greyNodes, &o.greyNodes},
                            Pair{&beforeTeam, &o.beforeTeam}, Pair{&beforeGrey, &o.beforeGrey}})
      to->insert(to->end(), from->begin(), from->end());
    calls += o.calls, delivered += o.delivered, mismatches += o.mismatches, againstDiffers += o.againstDiffers;
  }
};

bool SameChain(const std::vector<Point2d>& a, const std::vector<Point2d>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](Point2d p, Point2d q) { return p.x == q.x && p.y == q.y; });
}

// The four pens on `image` stroke by stroke towards `targets` from `first`
// (each stroke from the path's end, or from `starts` when given): the team
// pens' region and node count probed before each call, the peer on the
// direct team pen's stroke.
Figures Trace(const host::MemoryImage& image, IntPoint first, const std::vector<IntPoint>& targets,
              const std::vector<std::string>& folders, const std::vector<IntPoint>* starts = nullptr) {
  Pen team(image, folders[0], false, false), one(image, folders[1], false, true);
  Pen greyTeam(image, folders[2], true, false), greyOne(image, folders[3], true, true);
  // The other build's team pens, when there is one: the same strokes as
  // this build's team pens (their paths may part where the builds differ).
  std::unique_ptr<Pen> otherTeam, otherGrey;
  if (folders.size() > 6) {
    otherTeam = std::make_unique<Pen>(image, folders[5], false, false);
    otherGrey = std::make_unique<Pen>(image, folders[6], true, false);
  }
  host::MemoryImage source = image;
  host::MemoryImage rgb(source.Width(), source.Height(), 3);
  for (int32_t y = 0; y < source.Height(); ++y)
    for (int32_t x = 0; x < source.Width(); ++x)
      for (int32_t c = 0; c < 3; ++c) rgb.At(x, y, c) = source.At(x, y, source.Channels() == 1 ? 0 : c);
  Figures f;
  for (size_t k = 0; k < targets.size(); ++k) {
    const bool close = k + 1 == targets.size();
    // Alternately the team or the one thread first.
    Pen* const order[2][4] = {{&team, &one, &greyTeam, &greyOne}, {&one, &team, &greyOne, &greyTeam}};
    for (Pen* pen : order[k % 2]) {
      SmearParams params = pen->Params(k == 0 ? first : targets[k - 1], targets[k], close);
      if (starts != nullptr) params.strokeStart = (*starts)[k];
      if (!pen->oneThread) {
        const StageProbe probe =
            ProbeStages(pen->call.image, params, host::NodesFromChain(pen->chain), pen->folder, pen->last);
        (pen->grey ? f.greyRegion : f.region).push_back(double(probe.regionPixels));
        (pen->grey ? f.greyNodes : f.nodes).push_back(double(probe.graphNodes));
      }
      int32_t code = 0;
      Pen* other = pen == &team ? otherTeam.get() : pen == &greyTeam ? otherGrey.get() : nullptr;
      const std::vector<Point2d> chainBefore = pen->chain;
      const std::optional<LastStroke> lastBefore = pen->last;
      // The other build's call on the same path as this one's, first on
      // every other stroke: a call that follows another finds the runtime's
      // workers still awake.
      int32_t otherCode = 0;
      const auto callOther = [&] {
        other->chain = chainBefore;
        other->last = lastBefore;
        return other->Stroke(params, otherCode);
      };
      const bool otherFirst = other != nullptr && k % 2 == 1;
      const double otherFirstMs = otherFirst ? callOther() : 0.0;
      const double ms = pen->Stroke(params, code);
      (pen == &team ? f.team : pen == &one ? f.one : pen == &greyTeam ? f.greyTeam : f.greyOne).push_back(ms);
      if (other != nullptr) {
        (pen->grey ? f.beforeGrey : f.beforeTeam).push_back((otherFirst ? otherFirstMs : callOther()) / ms);
        f.againstDiffers += otherCode != code || !SameChain(other->chain, pen->chain);
      }
      if (pen == &team) {
        ++f.calls;
        f.delivered += code == kMorvendOk;
#ifdef MORVEND_WITH_OPENCV
        f.peer.push_back(Milliseconds([&] { PeerTrace(rgb, params.strokeStart, params.strokeEnd); }));
#endif
      }
    }
    // Results never depend on the team: the one-thread pens follow the
    // team pens' paths exactly.
    f.mismatches += !SameChain(team.chain, one.chain) + !SameChain(greyTeam.chain, greyOne.chain);
  }
  return f;
}

// The synthetic speed scenes, timed between the families: the references of
// the ratios. With --against, that build's calls follow each of this
// build's on the same scene.
struct SyntheticScenes {
  explicit SyntheticScenes(const std::string& folder)
      : s400(SpeedScene(LayoutFor(400).image, LayoutFor(400).image, 3), folder),
        s800(SpeedScene(LayoutFor(800).image, LayoutFor(800).image, 3), folder),
        s1600(SpeedScene(LayoutFor(1600).image, LayoutFor(1600).image, 3), folder) {}
  WholeCall s400, s800, s1600;
};

// The calls timed: 400 direct and grey, 800 direct, one thread and grey,
// 1600 direct.
enum SyntheticCall : size_t { k400, k400Grey, k800, k800One, k800Grey, k1600, kSyntheticCalls };

struct Synthetic {
  Synthetic(const std::string& folder, const std::string& against) : own(folder) {
    if (!against.empty()) other = std::make_unique<SyntheticScenes>(against);
  }

  SyntheticScenes own;
  std::unique_ptr<SyntheticScenes> other;
  std::array<std::vector<double>, kSyntheticCalls> ms, otherMs;
  int32_t round = 0;

  static double Timed(WholeCall& call, int32_t roi, bool grey, bool oneThread) {
    PathVector path;
    const SmearParams params = SpeedStroke(roi, grey);
    const int saved = omp_get_max_threads();
    if (oneThread) omp_set_num_threads(1);
    const double time = Milliseconds([&] { call.Call(params, path); });
    omp_set_num_threads(saved);
    return time;
  }

  void Time(int32_t rounds) {
    struct Spec {
      SyntheticCall which;
      WholeCall SyntheticScenes::*scene;
      int32_t roi;
      bool grey, oneThread;
    };
    constexpr Spec kCalls[] = {{k400, &SyntheticScenes::s400, 400, false, false},
                               {k400Grey, &SyntheticScenes::s400, 400, true, false},
                               {k800, &SyntheticScenes::s800, 800, false, false},
                               {k800One, &SyntheticScenes::s800, 800, false, true},
                               {k800Grey, &SyntheticScenes::s800, 800, true, false},
                               {k1600, &SyntheticScenes::s1600, 1600, false, false}};
    // The other build first on every other round: the call that follows
    // another finds the runtime's workers still awake.
    for (int32_t r = 0; r < rounds; ++r, ++round)
      for (const Spec& c : kCalls) {
        if (other && round % 2 == 1) otherMs[c.which].push_back(Timed((*other).*c.scene, c.roi, c.grey, c.oneThread));
        ms[c.which].push_back(Timed(own.*c.scene, c.roi, c.grey, c.oneThread));
        if (other && round % 2 == 0) otherMs[c.which].push_back(Timed((*other).*c.scene, c.roi, c.grey, c.oneThread));
      }
  }

  double Median(SyntheticCall c) const { return bench::Median(ms[c]); }
  double OtherMedian(SyntheticCall c) const { return bench::Median(otherMs[c]); }

  // The chosen region and the graph of each scene's stroke, direct and grey.
  std::string Ground(const std::string& folder) {
    std::string text;
    const auto probe = [&](WholeCall& call, int32_t roi, bool grey) {
      const StageProbe p = ProbeStages(call.image, SpeedStroke(roi, grey), PathVector{}, folder);
      char line[96];
      std::snprintf(line, sizeof line, "%s%d%s region %.0f k, nodes %.0f k", text.empty() ? "" : "; ", roi,
                    grey ? " greyEdges" : "", double(p.regionPixels) / 1000, double(p.graphNodes) / 1000);
      text += line;
    };
    probe(own.s400, 400, false);
    probe(own.s400, 400, true);
    probe(own.s800, 800, false);
    probe(own.s800, 800, true);
    probe(own.s1600, 1600, false);
    return text;
  }
};

std::string Cell(double value, const char* format = "%.1f") {
  if (std::isnan(value)) return "-";
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

std::string Row(const std::string& name, const Figures& f, double synthetic800) {
  const double team = Median(f.team), peer = Median(f.peer);
  std::string row = "| " + name + " | " + std::to_string(f.calls) + " (" + std::to_string(f.delivered) + ") | ";
  for (double v : {team, P95(f.team), Median(f.one), P95(f.one), Median(f.greyTeam), P95(f.greyTeam),
                   Median(f.greyOne), P95(f.greyOne), peer})
    row += Cell(v) + " | ";
  row += Cell(peer / team, "%.1f") + " | " + Cell(team / synthetic800, "%.2f") + " | " +
         Cell(P95(f.team) / synthetic800, "%.2f") + " | ";
  row += Cell(Median(f.region) / 1000, "%.0f k") + " | " + Cell(Median(f.nodes) / 1000, "%.0f k") + " | " +
         Cell(Median(f.greyRegion) / 1000, "%.0f k") + " | " + Cell(Median(f.greyNodes) / 1000, "%.0f k") + " |";
  if (!settings.against.empty())
    row += " " + Cell(Median(f.beforeTeam), "%.2f") + " | " + Cell(Median(f.beforeGrey), "%.2f") + " |";
  if (f.mismatches != 0) row += " " + std::to_string(f.mismatches) + " paths differ by team!";
  if (f.againstDiffers != 0) row += " " + std::to_string(f.againstDiffers) + " calls differ from the other build!";
  return row;
}

// Long strokes across fur and grass: a 2000 x 2000 photograph (a 512 x 512
// crop mirrored round), strokes of 800 pixels through its middle, so that
// every region of interest is 1600 x 1600.
struct WorstCase {
  const char* name;
  const char* photograph;
};
constexpr WorstCase kWorstCases[] = {{"fur (baboon.jpg)", "baboon.jpg"}, {"grass (grass.png)", "grass.png"}};

Figures TraceWorstCase(const WorstCase& w, const std::vector<std::string>& folders) {
  tool::Picture picture;
  std::string error;
  const std::string path = FindPhotograph(w.photograph);
  if (path.empty() || !tool::LoadPicture(path, picture, error)) {
    std::fprintf(stderr, "photograph %s not found\n", w.photograph);
    return {};
  }
  constexpr int32_t kCanvas = 2000, kSquare = 512;
  const host::MemoryImage image = Mirrored(CoverSquare(picture, kSquare), kSquare, kCanvas, (kCanvas - kSquare) / 2);
  // Each stroke 800 pixels long, so its reach is 800 each way; the first
  // starts the path, the others continue it from its end.
  const IntPoint first{600, 1000};
  const std::vector<IntPoint> targets{{1400, 1000}, {834, 1566}, {834, 766}};
  return Trace(image, first, targets, folders);
}

int Run() {
  std::vector<std::string> folders = PenFolders(5, settings.library, "");
  if (!settings.against.empty()) {
    for (const std::string& folder : PenFolders(2, settings.against, "against")) folders.push_back(folder);
  }
  Synthetic synthetic(folders[4], settings.against.empty() ? std::string() : PenFolders(1, settings.against, "synthetic")[0]);
  const int32_t rounds = settings.quick ? 3 : 7;
  synthetic.Time(settings.syntheticOnly ? 3 * rounds : rounds);
  std::vector<std::pair<std::string, Figures>> rows;
  Figures realTexture;
  for (const Family& family : RealFamilies()) {
    if (!family.realTexture || settings.worstOnly || settings.syntheticOnly || family.name.find(settings.families) == std::string::npos) continue;
    Figures f;
    for (int32_t i = 0; i < settings.scenes; ++i) {
      const RealScene scene = MakeScene(family, i);
      const StrokePlan plan = PlanStrokes(scene.shape.outline, scene.seed + 5);
      f.Add(Trace(scene.image, plan.first, plan.targets, folders));
    }
    realTexture.Add(f);
    rows.emplace_back(family.name, f);
    synthetic.Time(rounds);
  }
  Figures photos;
  if (settings.families.empty() && !settings.worstOnly && !settings.syntheticOnly) {
    for (const StrokedPhotograph& p : LoadStrokedPhotographs(settings.photos)) {
      // As the tool replays a stroke file: each stroke from its own start.
      std::vector<IntPoint> starts, targets;
      for (const tool::Stroke& s : p.strokes) starts.push_back(s.start), targets.push_back(s.end);
      const Figures f = Trace(p.image, starts.front(), targets, folders, &starts);
      photos.Add(f);
      rows.emplace_back(p.name + " (hand-placed)", f);
    }
    synthetic.Time(rounds);
  }
  std::vector<std::pair<std::string, Figures>> worst;
  if (settings.families.empty() && !settings.quick && !settings.syntheticOnly) {
    for (const WorstCase& w : kWorstCases) worst.emplace_back(w.name, TraceWorstCase(w, folders));
    synthetic.Time(rounds);
  }

  const double s800 = synthetic.Median(k800);
  std::printf("Per call, milliseconds; %u cores; the pens of a row follow the same strokes.\n\n",
              std::max(1u, std::thread::hardware_concurrency()));
  std::printf("| family | calls (delivered) | team median | team p95 | one median | one p95 | grey team median | "
              "grey team p95 | grey one median | grey one p95 | live wire median | live wire / team | team / synthetic 800 | "
              "team p95 / synthetic 800 | region | nodes | grey region | grey nodes |%s\n",
              settings.against.empty() ? "" : " against / team | against / grey team |");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|%s\n",
              settings.against.empty() ? "" : "---|---|");
  for (const auto& [name, f] : rows) std::printf("%s\n", Row(name, f, s800).c_str());
  std::printf("%s\n", Row("**all real-texture families**", realTexture, s800).c_str());
  if (!photos.team.empty()) std::printf("%s\n", Row("**all hand-placed photographs**", photos, s800).c_str());
  for (const auto& [name, f] : worst) std::printf("%s\n", Row("worst case, ROI 1600 x 1600: " + name, f, s800).c_str());

  std::printf("\nSynthetic speed scenes (three channels, medians of %zu calls spread over the run): 400 %.1f ms, "
              "greyEdges %.1f ms (%.2f x); 800 %.1f ms (one thread %.1f ms, %.2f x), greyEdges %.1f ms (%.2f x); "
              "1600 %.1f ms (%.2f x the 800 call).\n",
              synthetic.ms[k800].size(), synthetic.Median(k400), synthetic.Median(k400Grey),
              synthetic.Median(k400Grey) / synthetic.Median(k400), s800, synthetic.Median(k800One),
              synthetic.Median(k800One) / s800, synthetic.Median(k800Grey), synthetic.Median(k800Grey) / s800,
              synthetic.Median(k1600), synthetic.Median(k1600) / s800);
  if (synthetic.other) {
    std::printf("Against %s, the same calls interleaved: 400 %.1f ms (%.2f x this build), greyEdges %.1f ms (%.2f x); "
                "800 %.1f ms (%.2f x), one thread %.1f ms (%.2f x), greyEdges %.1f ms (%.2f x); 1600 %.1f ms (%.2f x).\n",
                settings.against.c_str(), synthetic.OtherMedian(k400), synthetic.OtherMedian(k400) / synthetic.Median(k400),
                synthetic.OtherMedian(k400Grey), synthetic.OtherMedian(k400Grey) / synthetic.Median(k400Grey),
                synthetic.OtherMedian(k800), synthetic.OtherMedian(k800) / s800, synthetic.OtherMedian(k800One),
                synthetic.OtherMedian(k800One) / synthetic.Median(k800One), synthetic.OtherMedian(k800Grey),
                synthetic.OtherMedian(k800Grey) / synthetic.Median(k800Grey), synthetic.OtherMedian(k1600),
                synthetic.OtherMedian(k1600) / synthetic.Median(k1600));
  }
  std::printf("Synthetic scenes' ground: %s.\n", synthetic.Ground(folders[4]).c_str());
  if (!settings.keepFolders) std::filesystem::remove_all(std::filesystem::path(folders[0]).parent_path());
  return 0;
}

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  using morvend::bench::settings;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--scenes" && hasValue) settings.scenes = std::max(1, std::atoi(argv[++i]));
    else if (arg == "--families" && hasValue) settings.families = argv[++i];
    else if (arg == "--photos" && hasValue) settings.photos = argv[++i];
    else if (arg == "--library" && hasValue) settings.library = argv[++i];
    else if (arg == "--against" && hasValue) settings.against = argv[++i];
    else if (arg == "--quick") settings.quick = true;
    else if (arg == "--worst-case") settings.worstOnly = true;
    else if (arg == "--synthetic-only") settings.syntheticOnly = true;
    else if (arg == "--keep-folders") settings.keepFolders = true;
    else {
      std::fprintf(stderr, "usage: %s [--scenes N] [--families TEXT] [--photos DIR] [--library DIR] [--against DIR] [--quick] [--worst-case] [--synthetic-only] [--keep-folders]\n",
                   argv[0]);
      return 2;
    }
  }
  return morvend::bench::Run();
}
