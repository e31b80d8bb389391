// libFuzzer target: whole calls of Alg_Smear through the reference host, on
// images, strokes, paths, settings, stroke records and allocator refusals
// decoded from the input (fuzz_case.h). A broken promise (call_checks.h)
// aborts, so libFuzzer keeps the input as a crash; the sanitizers do the rest.
//
// Every process works in a module folder of its own, so that parallel runs
// (-jobs, -fork) do not share the stroke record beside the module.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "call_checks.h"
#include "fuzz_case.h"
#include "morvend.h"
#include "module_loader.h"
#include "reference_host.h"

namespace fs = std::filesystem;

namespace morvend::fuzz {
namespace {

constexpr const char* kModules[] = {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"};
constexpr const char* kStrokeRecord = "Recording Info.dat";

struct FuzzHost {
  fs::path folder;
  host::SmearLibrary library;
  // The pen loads and unloads its companions at every call; held open here,
  // their coverage counters stay mapped between calls.
  std::vector<void*> companions;
  // MORVEND_FUZZ_CHECK_RECORD=1: a failed call must leave the stroke record
  // as it was.
  bool checkRecord = false;
  // MORVEND_FUZZ_VERBOSE=1: every call's settings and result on stderr, for
  // replaying one input.
  bool verbose = false;
};

FuzzHost& Host() {
  static FuzzHost host;
  return host;
}

[[noreturn]] void Stop(const std::string& what) {
  std::fprintf(stderr, "morvend_fuzz: %s\n", what.c_str());
  std::fflush(stderr);
  std::abort();
}

bool EnvironmentFlag(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && std::string(value) == "1";
}

void SetUpModuleFolder() {
  FuzzHost& host = Host();
  host.folder = fs::path(MORVEND_FUZZ_WORK_DIR) / ("p" + std::to_string(getpid()));
  std::error_code error;
  fs::remove_all(host.folder, error);
  fs::create_directories(host.folder, error);
  for (const char* module : kModules) {
    fs::copy_file(fs::path(MORVEND_MODULE_DIR) / module, host.folder / module,
                  fs::copy_options::overwrite_existing, error);
    if (error) Stop("cannot copy " + std::string(module) + ": " + error.message());
  }
  for (const char* module : {kModules[1], kModules[2]}) {
    host.companions.push_back(host::OpenModule((host.folder / module).string()));
    if (host.companions.back() == nullptr) Stop("cannot load " + std::string(module));
  }
  if (!host.library.Load(host.folder.string())) Stop("cannot load Morvend.dll");
  host.checkRecord = EnvironmentFlag("MORVEND_FUZZ_CHECK_RECORD");
  host.verbose = EnvironmentFlag("MORVEND_FUZZ_VERBOSE");
}

void PlaceStrokeRecord(const FuzzCase& c) {
  const fs::path record = Host().folder / kStrokeRecord;
  std::error_code error;
  fs::remove_all(record, error);
  if (c.record == RecordKind::kFolder) {
    fs::create_directory(record, error);
  } else if (c.record != RecordKind::kNone) {
    std::ofstream out(record, std::ios::binary);
    out.write(reinterpret_cast<const char*>(c.recordBytes.data()), std::streamsize(c.recordBytes.size()));
  }
}

// The record's bytes, with a marker for a missing file or a folder.
std::string RecordState() {
  const fs::path record = Host().folder / kStrokeRecord;
  std::error_code error;
  if (fs::is_directory(record, error)) return "<folder>";
  std::ifstream in(record, std::ios::binary);
  if (!in) return "<none>";
  return "=" + std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Describe(const SmearParams& p, int32_t code) {
  char text[256];
  std::snprintf(text, sizeof text,
                "code %d, stroke (%d, %d)-(%d, %d), flags %u %u %u %u, cornerScale %d, "
                "fitToleranceX2 %d",
                code, p.strokeStart.x, p.strokeStart.y, p.strokeEnd.x, p.strokeEnd.y,
                p.greyEdges, p.detectorOption, p.singlePiece, p.closePath, p.cornerScale,
                p.fitToleranceX2);
  return text;
}

void RunCase(const FuzzCase& c) {
  PlaceStrokeRecord(c);
  host::MemoryImage image = DrawScene(c.scene);
  if (c.failReadChannel >= 0) image.FailReadOfChannel(c.failReadChannel);
  host::CountingAllocator allocator;
  allocator.RefuseRequest(c.refuseRequest);
  host::ChannelConverter converter;
  converter.FailNextCalls(c.failConversion);
  HostServices services{&image, &allocator, nullptr, &converter};
  const MorvendAlgSmearFn smear = Host().library.AlgSmear();

  PathVector path = c.path;
  bool pathFinite = c.pathFinite;
  for (const SmearParams& stroke : c.strokes) {
    host::HostResult result;
    result.chain = host::ChainFromNodes(path);
    if (c.presetProduced) {
      // Left by an earlier producer: the call must reuse it as it is.
      result.holder.produced = new std::vector<Point2d>(result.chain);
      result.holder.produced->push_back({-1.0, -2.0});
      result.holder.release = MorvendReleaseResult<Point2d>;
    }
    const CallBefore before = Snapshot(result, path);
    const std::string recordBefore = Host().checkRecord ? RecordState() : std::string();

    SmearParams params = stroke;
    const int32_t code = smear(&services, &params, &path, &result.holder);
    if (Host().verbose)
      std::fprintf(stderr, "morvend_fuzz: %s; host requests so far %lld\n",
                   Describe(stroke, code).c_str(), static_cast<long long>(allocator.Requests()));

    if (std::string broken = CheckCall(code, before, result, path, allocator, pathFinite);
        !broken.empty())
      Stop(broken + " (" + Describe(stroke, code) + ")");
    if (Host().checkRecord && code != kMorvendOk && RecordState() != recordBefore)
      Stop("a failed call changed the stroke record (" + Describe(stroke, code) + ")");
    if (code != kMorvendOk) continue;  // the editor keeps its path
    result.Commit();
    path = host::NodesFromChain(result.chain);
    pathFinite = AllFinite(result.chain);
  }
}

}  // namespace
}  // namespace morvend::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  morvend::fuzz::SetUpModuleFolder();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  morvend::fuzz::RunCase(morvend::fuzz::DecodeCase(data, size));
  return 0;
}
