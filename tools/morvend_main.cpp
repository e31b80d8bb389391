// morvend: the edge-snapping pen outside an editor. Loads Morvend.dll by path,
// calls Alg_Smear once per stroke, carrying the path from call to call as an
// editor does, and writes the path as SVG, JSON and a PNG overlay.
// `morvend serve` puts the same pen behind a page in the browser.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "document.h"
#include "image_io.h"
#include "module_folder.h"
#include "options.h"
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

}  // namespace

int main(int argc, char** argv) {
  // Shifting argv makes `serve` the first element the subcommand sees; the real program path goes
  // along separately.
  if (argc > 1 && std::strcmp(argv[1], "serve") == 0) return ServeMain(argc - 1, argv + 1, argv[0]);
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
  // ParseOptions returns at once when there are no arguments, so image, strokes and output names
  // are all still empty and are filled in here.
  if (options.sample) {
    options.image = SamplePicturePath();
    if (!ReadStrokeFile(SampleStrokesPath(), options.strokes, error)) return Fail(error, 1);
    outputFolder = fs::current_path() / "morvend-sample-output";
    fs::create_directories(outputFolder);
    options.svg = (outputFolder / "sample.svg").string();
    options.json = (outputFolder / "sample.json").string();
    options.png = (outputFolder / "sample.png").string();
    options.closePath = true;
  }

  Picture picture;
  if (!LoadPicture(options.image, picture, error)) return Fail(error, 1);
  // Every stroke is checked before the library is loaded, so a bad last stroke stops the run
  // before any pen call.
  for (size_t i = 0; i < options.strokes.size(); ++i)
    if (error = StrokeOutsideError(options.strokes[i], picture.width, picture.height); !error.empty())
      return Fail("stroke " + std::to_string(i + 1) + ": " + error, 2);

  const std::string libraryFolder =
      options.libraryFolder.empty() ? DefaultLibraryFolder(argv[0]) : options.libraryFolder;
  host::SmearLibrary library;
  if (!LoadPen(libraryFolder, library, error)) return Fail(error, 1);

  // Declared after `library` and therefore destroyed before it, as the document keeps a reference
  // to the library.
  Document document(library, options.image, std::move(picture));
  document.settings = options.pen;
  int failures = 0;
  // A failed stroke does not stop the loop: the next one goes on from the last good path.
  for (size_t i = 0; i < options.strokes.size(); ++i) {
    const Stroke& s = options.strokes[i];
    const CallRecord& call = document.Smear(s, options.closePath && i + 1 == options.strokes.size());
    failures += call.code != kMorvendOk;
    // Each segment adds three points to one starting point, so 7 points are 2 segments. Testing
    // the size first keeps an empty chain from wrapping below zero.
    std::fprintf(stderr, "stroke %zu/%zu (%d,%d)->(%d,%d): %d %s, %.2f ms, %zu segments\n", i + 1,
                 options.strokes.size(), s.start.x, s.start.y, s.end.x, s.end.y, call.code,
                 host::ResultMeaning(call.code), call.milliseconds,
                 call.chain.size() >= 4 ? (call.chain.size() - 1) / 3 : size_t(0));
  }

  const Picture& image = document.Image();
  const std::vector<Point2d>& chain = document.Chain();
  // The outputs are written even when strokes failed, and show the path as far as it got. The
  // first one that cannot be saved ends the run, leaving the later ones unwritten.
  if (!options.svg.empty() &&
      !SaveFile(options.svg, SvgText(image.width, image.height, Base64(document.Png()), options.strokes, chain), error))
    return Fail(error, 1);
  if (!options.json.empty() &&
      !SaveFile(options.json, ReportJson(options.image, image.width, image.height, document.Calls(), chain).dump(2) + "\n",
                error))
    return Fail(error, 1);
  if (!options.png.empty() && !WritePng(options.png, OverlayPicture(image, chain), error)) return Fail(error, 1);
  if (options.sample) std::fprintf(stderr, "morvend: wrote sample.svg, sample.json and sample.png to %s\n", outputFolder.string().c_str());
  return failures == 0 ? 0 : 3;
}
