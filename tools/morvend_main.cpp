// morvend: the edge-snapping pen outside an editor. Loads Morvend.dll by path,
// calls Alg_Smear once per stroke, carrying the path from call to call as an
// editor does, and writes the path as SVG, JSON and a PNG overlay.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "image_io.h"
#include "options.h"
#include "reference_host.h"
#include "render.h"

namespace fs = std::filesystem;
using namespace morvend;
using namespace morvend::tool;

namespace {

fs::path OwnFolder(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

// The tool's own folder, or the module folder beside it (the build tree's or
// the installed one).
std::string DefaultLibraryFolder(const char* argv0) {
  const fs::path own = OwnFolder(argv0);
  if (fs::exists(own / "Morvend.dll")) return own.string();
  if (fs::exists(own / ".." / "modules" / "Morvend.dll")) return (own / ".." / "modules").string();
  // Installed: bin/morvend beside the installed module folder.
  if (fs::exists(own / MORVEND_INSTALLED_MODULE_DIR / "Morvend.dll"))
    return (own / MORVEND_INSTALLED_MODULE_DIR).lexically_normal().string();
  return own.string();
}

int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "morvend: %s\n", message.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  auto parsed = ParseOptions(argc, argv, error);
  if (!parsed) return Fail(error + "\n" + Usage(), 2);
  Options options = *parsed;
  if (options.help) {
    std::fputs(Usage(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("morvend %d.%d.%d\n", MORVEND_VERSION_MAJOR, MORVEND_VERSION_MINOR, MORVEND_VERSION_PATCH);
    return 0;
  }

  fs::path outputFolder;
  if (options.sample) {
    const fs::path samples = MORVEND_SAMPLE_DIR;
    options.image = (samples / "sample.png").string();
    if (!ReadStrokeFile((samples / "sample.strokes").string(), options.strokes, error)) return Fail(error, 1);
    outputFolder = fs::current_path() / "morvend-sample-output";
    fs::create_directories(outputFolder);
    options.svg = (outputFolder / "sample.svg").string();
    options.json = (outputFolder / "sample.json").string();
    options.png = (outputFolder / "sample.png").string();
    options.closePath = true;
  }

  Picture picture;
  if (!LoadPicture(options.image, picture, error)) return Fail(error, 1);
  for (size_t i = 0; i < options.strokes.size(); ++i) {
    const Stroke& s = options.strokes[i];
    for (const IntPoint& p : {s.start, s.end})
      if (p.x < 0 || p.y < 0 || p.x >= picture.width || p.y >= picture.height)
        return Fail("stroke " + std::to_string(i + 1) + ": point (" + std::to_string(p.x) + ", " +
                        std::to_string(p.y) + ") lies outside the " + std::to_string(picture.width) +
                        " x " + std::to_string(picture.height) + " image",
                    2);
  }

  const std::string libraryFolder =
      options.libraryFolder.empty() ? DefaultLibraryFolder(argv[0]) : options.libraryFolder;
  host::SmearLibrary library;
  if (!library.Load(libraryFolder)) return Fail("cannot load Morvend.dll from " + libraryFolder, 1);

  host::MemoryImage image(picture.width, picture.height, picture.channels, picture.pixels);
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  HostServices services{&image, &allocator, nullptr, &converter};

  std::vector<Point2d> chain;
  std::vector<CallRecord> calls;
  int failures = 0;
  for (size_t i = 0; i < options.strokes.size(); ++i) {
    const Stroke& s = options.strokes[i];
    const bool last = i + 1 == options.strokes.size();
    SmearParams params{s.start,
                       s.end,
                       uint8_t(options.greyEdges),
                       uint8_t(options.detectorOption),
                       uint8_t(options.singlePiece),
                       uint8_t(options.closePath && last),
                       options.cornerScale,
                       options.fitToleranceX2};
    PathVector path = host::NodesFromChain(chain);
    host::HostResult result;
    result.chain = chain;
    const auto begin = std::chrono::steady_clock::now();
    const int32_t code = library.AlgSmear()(&services, &params, &path, &result.holder);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (code == kMorvendOk) {
      result.Commit();
      chain = result.chain;
    } else {
      ++failures;
    }
    calls.push_back({s, code, ms, chain});
    std::fprintf(stderr, "stroke %zu/%zu (%d,%d)->(%d,%d): %d %s, %.2f ms, %zu segments\n", i + 1,
                 options.strokes.size(), s.start.x, s.start.y, s.end.x, s.end.y, code,
                 host::ResultMeaning(code), ms, chain.size() >= 4 ? (chain.size() - 1) / 3 : size_t(0));
  }

  bool written = true;
  if (!options.svg.empty()) written &= WriteSvg(options.svg, picture, options.strokes, chain);
  if (!options.json.empty()) written &= WriteJson(options.json, options.image, picture, calls, chain);
  if (!options.png.empty()) written &= WriteOverlayPng(options.png, picture, chain);
  if (!written) return Fail("cannot write an output file", 1);
  if (options.sample) std::fprintf(stderr, "morvend: wrote sample.svg, sample.json and sample.png to %s\n", outputFolder.string().c_str());
  return failures == 0 ? 0 : 3;
}
