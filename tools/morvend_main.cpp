// morvend: the edge-snapping pen outside an editor. Loads Morvend.dll by path,
// calls Alg_Smear once per stroke, carrying the path from call to call as an
// editor does, and writes the path as SVG, JSON and a PNG overlay.
// `morvend serve` puts the same pen behind a page in the browser.
#include <cstdio>
#include <filesystem>
#include <string>

#include "command_line.h"
#include "document.h"
#include "image_io.h"
#include "module_folder.h"
#include "render.h"
#include "serve.h"

namespace fs = std::filesystem;
using namespace morvend;
using namespace morvend::tool;

namespace {

// Returns `code` so that a caller can report and leave in one statement. Main passes 2 when
// ParseOptions fails or a stroke lies outside the image, and 1 for its other failures.
int Fail(const std::string& message, int code) {
  std::fprintf(stderr, "morvend: %s\n", message.c_str());
  return code;
}

// The outputs asked for, each with how to make its bytes.
struct Output {
  std::string path;
  std::string (*bytes)(Document& document);
};

std::string SvgBytes(Document& d) {
  return SvgText(d.Image().width, d.Image().height, Base64(d.Png()), d.Strokes(), d.Subpaths());
}
std::string JsonBytes(Document& d) {
  return JsonText(ReportJson(d.Name(), d.Image().width, d.Image().height, d.Calls(), d.Subpaths()), 2) + "\n";
}
std::string PngOverlayBytes(Document& d) {
  const std::vector<uint8_t> png = PngBytes(OverlayPicture(d.Image(), d.Subpaths()));
  return std::string(png.begin(), png.end());
}

// Where the stroke goes; says so when it starts too far from the path's end.
bool NewSubpathFor(const Document& document, const Stroke& s, size_t number, FarStart farStart) {
  const Placement place = document.Place(s);
  if (place.kind != Placement::Kind::kTooFar) return false;
  std::fprintf(stderr,
               "stroke %zu starts %d px from the path's end, farther than the %d px the pen continues a path from: %s\n",
               number, place.distance, kContinuationReach,
               farStart == FarStart::kJoin ? "joined with a straight line (--far-start join)"
                                           : "started a new subpath there (--far-start join joins instead)");
  return farStart != FarStart::kJoin;
}

int Trace(TraceOptions options, bool sample, const char* argv0) {
  std::string error;
  Picture picture;
  if (!LoadPicture(options.image, picture, error)) return Fail(error, 1);
  for (size_t i = 0; i < options.strokes.size(); ++i)
    if (error = StrokeError(options.strokes[i], picture.width, picture.height); !error.empty())
      return Fail("stroke " + std::to_string(i + 1) + ": " + error, 2);

  // Every output is checked before the first call; one that cannot be
  // written does not keep the others from being written.
  std::vector<Output> outputs;
  for (const auto& [path, bytes] : {std::pair{options.svg, &SvgBytes}, std::pair{options.json, &JsonBytes},
                                    std::pair{options.png, &PngOverlayBytes}})
    if (!path.empty()) outputs.push_back({path, bytes});
  int outputFailures = 0;
  for (const Output& o : outputs)
    if (error = WriteError(o.path); !error.empty()) ++outputFailures, Fail(error, 1);

  const std::string libraryFolder =
      options.libraryFolder.empty() ? DefaultLibraryFolder(argv0) : options.libraryFolder;
  host::SmearLibrary library;
  if (!LoadPen(libraryFolder, library, error)) return Fail(error, 1);

  Document document(library, options.image, std::move(picture));
  document.settings = options.pen;
  int failures = 0;
  for (size_t i = 0; i < options.strokes.size(); ++i) {
    const Stroke& s = options.strokes[i];
    const bool newSubpath = NewSubpathFor(document, s, i + 1, options.farStart);
    const CallRecord& call = document.Smear(s, options.closePath && i + 1 == options.strokes.size(), newSubpath);
    failures += call.code != kMorvendOk;
    std::fprintf(stderr, "stroke %zu/%zu (%d,%d)->(%d,%d): %d %s, %.2f ms, %zu segments\n", i + 1,
                 options.strokes.size(), s.start.x, s.start.y, s.end.x, s.end.y, call.code,
                 host::ResultMeaning(call.code), call.milliseconds,
                 call.chain.size() >= 4 ? (call.chain.size() - 1) / 3 : size_t(0));
  }

  for (const Output& o : outputs)
    if (WriteError(o.path).empty() && !SaveFile(o.path, o.bytes(document), error)) ++outputFailures, Fail(error, 1);
  if (sample)
    std::fprintf(stderr, "morvend: traced %s; wrote sample.svg, sample.json and sample.png to %s\n",
                 options.image.c_str(), fs::path(options.svg).parent_path().string().c_str());
  if (outputFailures > 0) return 1;
  return failures == 0 ? 0 : 3;
}

// No arguments: the bundled sample, closed on its last stroke, into
// ./morvend-sample-output/.
int TraceSample(const char* argv0) {
  TraceOptions options;
  const std::string folder = SampleFolder(argv0);
  options.image = SamplePicturePath(folder);
  std::string error;
  if (!ReadStrokeFile(SampleStrokesPath(folder), options.strokes, error)) return Fail(error, 1);
  const fs::path output = fs::current_path() / "morvend-sample-output";
  std::error_code ec;
  fs::create_directories(output, ec);
  if (ec) return Fail("cannot make " + output.string() + ": " + ec.message(), 1);
  options.svg = (output / "sample.svg").string();
  options.json = (output / "sample.json").string();
  options.png = (output / "sample.png").string();
  options.closePath = true;
  return Trace(options, true, argv0);
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ParseCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::kSample: return TraceSample(argv[0]);
    case CommandLine::Action::kTrace: return Trace(line.trace, false, argv[0]);
    case CommandLine::Action::kServe: return ServeMain(line.serve, argv[0]);
    case CommandLine::Action::kHelp: std::fputs(line.text.c_str(), stdout); return 0;
    case CommandLine::Action::kVersion:
      std::printf("morvend %d.%d.%d\n", MORVEND_VERSION_MAJOR, MORVEND_VERSION_MINOR, MORVEND_VERSION_PATCH);
      return 0;
    case CommandLine::Action::kError: break;
  }
  return Fail(line.text, 2);
}
