// The two edge detectors side by side on real photographs: each module's
// Ix_ImageEdgesDetect, loaded by path from its own module folder, called in
// turn (the order alternating) on the same planes, so that a busy machine
// slows both alike; the counters are the medians of each and their ratio.
// Each module is timed twice a round: with no host allocator (every plane
// fresh pages from the system), and with a host allocator that keeps freed
// blocks, as the pen passes an editor's (the `_kept` counters).
// MORVEND_BENCH_DETECTOR=name=folder adds a third module (another build's,
// to time a change before and after in one run, and to compare their
// outputs' digests).
// Then the boundary detector's passes one by one, in the order its Detect
// runs them, each pass's median time a counter (its planes from the library's
// heap, or with `kept` from a keeping host allocator).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "boundary_strength.h"
#include "chains.h"
#include "edges/edge_map.h"
#include "gradient.h"
#include "image_io.h"
#include "map_closing.h"
#include "module_loader.h"
#include "noise.h"
#include "real_scenes.h"
#include "reference_host.h"
#include "region_scale.h"
#include "responses.h"
#include "ridges.h"
#include "smoothing.h"
#include "strong_chains.h"
#include "thresholds.h"
#include "tuning.h"
#include "zembor_edge.h"

namespace morvend::bench {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kCalls = 11;

double Milliseconds(Clock::time_point begin, Clock::time_point end) {
  return std::chrono::duration<double, std::milli>(end - begin).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The three channels of photograph `name` scaled to cover side x side, as
// planes; empty when the photograph is not installed.
const std::vector<std::vector<uint8_t>>& PhotoPlanes(const std::string& name, int32_t side) {
  static std::map<std::pair<std::string, int32_t>, std::vector<std::vector<uint8_t>>> cache;
  auto [at, added] = cache.try_emplace({name, side});
  if (!added) return at->second;
  tool::Picture picture;
  std::string error;
  const std::string path = FindPhotograph(name);
  if (path.empty() || !tool::LoadPicture(path, picture, error)) return at->second;
  host::MemoryImage square = CoverSquare(picture, side);
  IntRect all{0, 0, side, side};
  at->second.assign(3, std::vector<uint8_t>(size_t(side) * size_t(side)));
  for (int32_t c = 0; c < 3; ++c) square.ReadChannel(at->second[size_t(c)].data(), c, &all, -1);
  return at->second;
}

// A detector module opened from its folder for the whole run.
struct DetectorModule {
  const char* name;
  EdgeDetectFn detect = nullptr;
};

DetectorModule OpenDetector(const char* name, const std::string& folder) {
  void* module = host::OpenModule(folder + "/Zembor_MorvendEdge.dll");
  return {name, reinterpret_cast<EdgeDetectFn>(host::ModuleExport(module, "Ix_ImageEdgesDetect"))};
}

const std::vector<DetectorModule>& Detectors() {
  static const std::vector<DetectorModule> detectors = [] {
    std::vector<DetectorModule> d{OpenDetector(MORVEND_MODULE_DETECTOR, MORVEND_MODULE_DIR),
                                  OpenDetector(MORVEND_OTHER_DETECTOR, MORVEND_OTHER_MODULE_DIR)};
    static std::string extra = std::getenv("MORVEND_BENCH_DETECTOR") ? std::getenv("MORVEND_BENCH_DETECTOR") : "";
    const size_t equals = extra.find('=');
    if (equals != std::string::npos) {
      extra[equals] = '\0';
      d.push_back(OpenDetector(extra.c_str(), extra.substr(equals + 1)));
    }
    return d;
  }();
  return detectors;
}

size_t DetectorNamed(const char* name) {
  const std::vector<DetectorModule>& detectors = Detectors();
  for (size_t d = 0; d < detectors.size(); ++d)
    if (std::string(detectors[d].name) == name) return d;
  return 0;
}

// The planes and outputs of one call of a detector, as the edge-map stage makes it.
struct DetectorCall {
  std::vector<uint8_t*> planes;
  int32_t channels, side;
  std::vector<uint8_t> map, a, b;
  EdgeDetectParams params = StageDetectParams();

  DetectorCall(std::vector<std::vector<uint8_t>>& photo, int32_t channelCount, int32_t size)
      : channels(channelCount), side(size), map(size_t(size) * size_t(size)), a(map.size()), b(map.size()) {
    for (auto& p : photo) planes.push_back(p.data());
  }
  // Milliseconds of one call, with the host's `allocator` (none: nullptr);
  // negative when it fails.
  double Run(EdgeDetectFn detect, HostAllocator* allocator = nullptr) {
    const Clock::time_point begin = Clock::now();
    const int32_t code =
        detect(planes.data(), channels, side, side, map.data(), a.data(), b.data(), 0, allocator, &params, false, 0);
    const double ms = Milliseconds(begin, Clock::now());
    benchmark::DoNotOptimize(map.data());
    return code == kZemborOk ? ms : -1;
  }
};

// Arguments: side, channels.
void BM_DetectorsSideBySide(benchmark::State& state, const char* photo) {
  std::vector<std::vector<uint8_t>> planes = PhotoPlanes(photo, int32_t(state.range(0)));
  const std::vector<DetectorModule>& detectors = Detectors();
  if (planes.empty()) return state.SkipWithError("photograph not installed");
  for (const DetectorModule& d : detectors)
    if (d.detect == nullptr) return state.SkipWithError("detector module not found");
  DetectorCall call(planes, int32_t(state.range(1)), int32_t(state.range(0)));
  // Each module's own keeping allocator, warmed by one call, as an editor's
  // is by the session's calls before.
  std::vector<host::CountingAllocator> kept(detectors.size());
  for (size_t d = 0; d < detectors.size(); ++d)
    if (call.Run(detectors[d].detect, &kept[d]) < 0) return state.SkipWithError("detector failed");
  // By detector: the times without an allocator, then with the kept one.
  std::vector<std::vector<double>> ms(detectors.size()), keptMs(detectors.size());
  size_t round = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < detectors.size(); ++k) {
      const size_t d = (k + round) % detectors.size();
      const double fresh = call.Run(detectors[d].detect), warm = call.Run(detectors[d].detect, &kept[d]);
      if (fresh < 0 || warm < 0) return state.SkipWithError("detector failed");
      ms[d].push_back(fresh), keptMs[d].push_back(warm);
    }
    ++round;
  }
  const size_t legacy = DetectorNamed("legacy");
  for (const auto& [times, suffix] : {std::pair{&ms, ""}, std::pair{&keptMs, "_kept"}})
    for (size_t d = 0; d < detectors.size(); ++d) {
      const std::string name = std::string(detectors[d].name) + suffix;
      state.counters[name + "_ms"] = Median((*times)[d]);
      if (d != legacy) state.counters[name + "_over_legacy"] = Median((*times)[d]) / Median((*times)[legacy]);
    }
}

void SideBySideArguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"side", "channels"})->Iterations(kCalls)->Unit(benchmark::kMillisecond);
  for (int64_t side : {800, 400})
    for (int64_t channels : {3, 1}) b->Args({side, channels});
}
BENCHMARK_CAPTURE(BM_DetectorsSideBySide, baboon, "baboon.jpg")->Apply(SideBySideArguments);
BENCHMARK_CAPTURE(BM_DetectorsSideBySide, fruits, "fruits.jpg")->Apply(SideBySideArguments);

// A digest guard for speed work, with MORVEND_BENCH_DIGESTS set: FNV-1a
// over each module's edge map and both response planes, every photograph
// below at this side and channel count, in the label (name=digest). Equal
// digests are equal outputs, so that a build before a change
// (MORVEND_BENCH_DETECTOR=before=folder) and after it show in one run that
// the change left them as they were.
// Arguments: side (odd ones too), channels.
void BM_DetectorDigests(benchmark::State& state) {
  static const char* const kPhotos[] = {"baboon.jpg", "fruits.jpg", "building.jpg", "astronaut.png", "coffee.png"};
  const int32_t side = int32_t(state.range(0)), channels = int32_t(state.range(1));
  const std::vector<DetectorModule>& detectors = Detectors();
  for (const DetectorModule& d : detectors)
    if (d.detect == nullptr) return state.SkipWithError("detector module not found");
  std::vector<uint64_t> digests(detectors.size(), 14695981039346656037ull);
  for (auto _ : state)
    for (const char* photo : kPhotos) {
      std::vector<std::vector<uint8_t>> planes = PhotoPlanes(photo, side);
      if (planes.empty()) return state.SkipWithError("photograph not installed");
      DetectorCall call(planes, channels, side);
      for (size_t d = 0; d < detectors.size(); ++d) {
        if (call.Run(detectors[d].detect) < 0) return state.SkipWithError("detector failed");
        for (const std::vector<uint8_t>* out : {&call.map, &call.a, &call.b})
          for (uint8_t byte : *out) digests[d] = (digests[d] ^ byte) * 1099511628211ull;
      }
    }
  std::string label;
  for (size_t d = 0; d < detectors.size(); ++d) {
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(digests[d]));
    label += std::string(d ? " " : "") + detectors[d].name + "=" + hex;
  }
  state.SetLabel(label);
}
// Only with MORVEND_BENCH_DIGESTS set: it times nothing.
const bool kDigestsRegistered = [] {
  if (std::getenv("MORVEND_BENCH_DIGESTS") != nullptr)
    benchmark::RegisterBenchmark("BM_DetectorDigests", BM_DetectorDigests)
        ->ArgNames({"side", "channels"})
        ->ArgsProduct({{800, 401, 157}, {3, 1}})
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  return true;
}();

// The boundary detector's passes in the order of its Detect, each timed.
struct PassTimer {
  std::map<std::string, std::vector<double>> ms;
  Clock::time_point last = Clock::now();
  void Lap(const char* pass) {
    const Clock::time_point now = Clock::now();
    ms[pass].push_back(Milliseconds(last, now));
    last = now;
  }
};

// With `scalar`, the scalar passes where a vector kernel stands beside one.
void BoundaryPasses(const std::vector<const uint8_t*>& planes, int32_t side, const boundary::Tuning& tuning,
                    bool scalar, PassTimer& timer) {
  using namespace boundary;
  const int32_t count = int32_t(planes.size());
  timer.last = Clock::now();
  const double noise = scalar ? EstimateNoiseScalar(planes.data(), count, side, side)
                              : EstimateNoise(planes.data(), count, side, side);
  timer.Lap("1_noise");
  std::vector<FloatPlane> smoothed;
  for (const uint8_t* p : planes)
    smoothed.push_back(scalar ? GaussianSmoothScalar(FloatPlaneOf(p, side, side), tuning.fineSigma)
                              : GaussianSmoothBytes(p, side, side, tuning.fineSigma));
  timer.Lap("2_smooth");
  const Gradient fine =
      scalar ? ColourGradientScalar(smoothed, tuning.fineSigma) : ColourGradient(smoothed, tuning.fineSigma);
  timer.Lap("3_gradient");
  FloatPlane contrast =
      scalar ? RegionContrastScalar(smoothed, fine, tuning) : RegionContrast(smoothed, fine, tuning);
  timer.Lap("4_contrast");
  FloatPlane surround = scalar ? SurroundEnergyScalar(fine, tuning) : SurroundEnergy(fine, tuning);
  timer.Lap("5_surround");
  // Each in the place of its input, as Detect has them.
  const FloatPlane strength =
      BoundaryStrength(fine, LocatedContrast(fine, std::move(contrast), tuning), surround, tuning);
  timer.Lap("6_strength");
  const BytePlane ridges = scalar ? RidgesScalar(strength, fine) : Ridges(strength, fine);
  timer.Lap("7_ridges");
  const Thresholds t = ChooseThresholds(strength, ridges, noise * NoiseResponse(tuning.fineSigma), tuning);
  timer.Lap("8_thresholds");
  const ChainPlanes chains = ChainMap(strength, ridges, t, tuning);
  benchmark::DoNotOptimize(chains.map.values.data());
  timer.Lap("9_chains");
  // The responses with the scale that follows the texture, its gain included.
  const double scale = tuning.responseScaleOfHigh * t.high;
  const bool local = tuning.responseLocalGain > 0;
  const FloatPlane gain = local ? TextureScaleGain(std::move(surround), scale, tuning) : FloatPlane();
  const FloatPlane* const localGain = local ? &gain : nullptr;
  const ResponsePlanes responses = scalar ? CrackResponsesScalar(smoothed, tuning.fineSigma, fine, strength, scale, localGain)
                                          : CrackResponses(smoothed, tuning.fineSigma, fine, strength, scale, localGain);
  benchmark::DoNotOptimize(responses.a.values.data());
  timer.Lap("10_responses");
  const ResponsePlanes strong = OpenEverywhere(StrongAlongChains(responses, chains.chains, fine, tuning.strongChainMargin));
  benchmark::DoNotOptimize(strong.a.values.data());
  timer.Lap("11_strong_chains");
  const BytePlane closed = CloseSmallGaps(chains.map, tuning.mapClosingRadius);
  benchmark::DoNotOptimize(closed.values.data());
  timer.Lap("12_map_closing");
}

// Arguments: side, channels, scalar (1: the scalar passes), kept (1: the
// planes from a keeping host allocator, warmed by the first round).
void BM_BoundaryPasses(benchmark::State& state) {
  const int32_t side = int32_t(state.range(0));
  const std::vector<std::vector<uint8_t>>& photo = PhotoPlanes("baboon.jpg", side);
  if (photo.empty()) return state.SkipWithError("photograph not installed");
  std::vector<const uint8_t*> planes;
  for (int64_t c = 0; c < state.range(1); ++c) planes.push_back(photo[size_t(c)].data());
  boundary::Tuning tuning;
  const EdgeDetectParams params = StageDetectParams();
  if (!boundary::TuningFrom(params, false, tuning)) return state.SkipWithError("record refused");
  host::CountingAllocator kept;
  const boundary::PlaneMemoryScope memory(state.range(3) != 0 ? &kept : nullptr);
  PassTimer timer;
  for (auto _ : state) BoundaryPasses(planes, side, tuning, state.range(2) != 0, timer);
  for (const auto& [pass, ms] : timer.ms) state.counters[pass] = Median(ms);
}
BENCHMARK(BM_BoundaryPasses)
    ->ArgNames({"side", "channels", "scalar", "kept"})
    ->ArgsProduct({{800, 400}, {3}, {1, 0}, {0, 1}})
    ->Iterations(kCalls)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvend::bench
