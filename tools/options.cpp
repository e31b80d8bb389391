/*
 * Turns the command line and stroke files into an Options value, and settings plus a stroke into
 * the parameter block for a pen call. Parsing goes through the arguments once, storing most values
 * through tables of names and field pointers. It then checks the result as a whole: setting ranges
 * first, then the image, then the strokes. Messages are left in `error` or returned as a string
 * that is empty when nothing is wrong.
 */
#include "options.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace morvend::tool {
namespace {

// Accepts only text that is a number from end to end. `12px` stops before the end, while `fifty`,
// `+5`, a leading space and a value beyond int32_t are refused by from_chars itself.
bool ParseInt(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end;
}

}  // namespace

const char* Usage() {
  return "usage: morvend [IMAGE (--stroke X0,Y0,X1,Y1)... | IMAGE --strokes FILE] [options]\n"
         "       morvend            (no arguments: runs on the bundled sample)\n"
         "       morvend serve [IMAGE] [--port N] [--host ADDRESS] [--library DIR]\n"
         "                          (the pen in a browser; no image: the bundled sample)\n"
         "options:\n"
         "  --stroke X0,Y0,X1,Y1    a stroke in image pixels (repeatable, in drawing order)\n"
         "  --strokes FILE          strokes from a file, one 'x0 y0 x1 y1' a line, '#' comments\n"
         "  --svg FILE              the path over the image, with anchors, handles and strokes\n"
         "  --json FILE             every call: stroke, result code and meaning, time, chain\n"
         "  --png FILE              the path drawn over the image\n"
         "  --library DIR           folder holding Morvend.dll and its companions\n"
         "                          (default: the tool's own folder)\n"
         "  --grey-edges            detect edges on a smoothed grey image\n"
         "  --detector-option       the detector's option flag (wider keep-clear zone)\n"
         "  --single-piece          no corner detection: one curve piece per stroke\n"
         "  --corner-scale N        corner detection window in points, 1 to 1000 (default 6)\n"
         "  --fit-tolerance-x2 N    twice the fitting tolerance in pixels, 1 to 1000 (default 10)\n"
         "  --close                 close the path on the last stroke\n"
         "  --version               print the version and exit\n";
}

// Reports the first setting out of range, or returns an empty string. With corner scale -5 and
// option names chosen, the text is `--corner-scale must lie from 1 to 1000 points, got -5`.
std::string PenSettingsError(const PenSettings& settings, bool byOption) {
  for (const auto& [range, value] : {std::pair{kCornerScaleRange, settings.cornerScale},
                                     std::pair{kFitToleranceX2Range, settings.fitToleranceX2}})
    if (value < range.lowest || value > range.highest)
      return std::string(byOption ? range.option : range.name) + " must lie from " + std::to_string(range.lowest) + " to " +
             std::to_string(range.highest) + " " + range.unit + ", got " + std::to_string(value);
  return {};
}

SmearParams MakeSmearParams(const PenSettings& settings, const Stroke& stroke, bool closePath) {
  // The values are matched to fields by position, so their order has to follow the declaration of
  // SmearParams.
  return SmearParams{stroke.start,
                     stroke.end,
                     uint8_t(settings.greyEdges),
                     uint8_t(settings.detectorOption),
                     uint8_t(settings.singlePiece),
                     uint8_t(closePath),
                     settings.cornerScale,
                     settings.fitToleranceX2};
}

// Coordinates count from 0 and the size itself is already outside: in a 240 x 200 image the last
// valid point is (239, 199).
std::string StrokeOutsideError(const Stroke& stroke, int32_t width, int32_t height) {
  for (const IntPoint& p : {stroke.start, stroke.end})
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
      return "point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") lies outside the " +
             std::to_string(width) + " x " + std::to_string(height) + " image";
  return {};
}

std::string SamplePicturePath() { return MORVEND_SAMPLE_DIR "/sample.png"; }
std::string SampleStrokesPath() { return MORVEND_SAMPLE_DIR "/sample.strokes"; }

bool ParseStroke(const std::string& text, Stroke& stroke) {
  std::string parts[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    // The fourth part runs to the end of the text. `10,10,40` fails for lack of a third comma, and
    // `1,2,3,4,5` leaves `4,5` as the last part, which ParseInt refuses.
    const size_t comma = i < 3 ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return false;
    parts[i] = text.substr(from, comma - from);
    from = comma + 1;
  }
  return ParseInt(parts[0], stroke.start.x) && ParseInt(parts[1], stroke.start.y) &&
         ParseInt(parts[2], stroke.end.x) && ParseInt(parts[3], stroke.end.y);
}

// Appends to `strokes`, so strokes already there stay in front; on a bad line those read before it
// remain in the vector.
bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read stroke file " + path;
    return false;
  }
  std::string line;
  // Counting in the loop header numbers blank and comment lines too, so the message gives the line
  // as an editor shows it.
  for (int number = 1; std::getline(in, line); ++number) {
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::vector<std::string> fields;
    for (std::string w; words >> w;) fields.push_back(w);
    if (fields.empty()) continue;
    Stroke s{};
    if (fields.size() != 4 || !ParseInt(fields[0], s.start.x) || !ParseInt(fields[1], s.start.y) ||
        !ParseInt(fields[2], s.end.x) || !ParseInt(fields[3], s.end.y)) {
      error = path + ":" + std::to_string(number) + ": expected four integers 'x0 y0 x1 y1'";
      return false;
    }
    strokes.push_back(s);
  }
  return true;
}

// An empty `image` means none was given yet, so a second plain argument is refused rather than
// replacing the first.
bool TakeImageArgument(const std::string& argument, std::string& image, std::string& error) {
  if (!argument.empty() && argument[0] == '-') {
    error = "unknown option " + argument;
    return false;
  }
  if (!image.empty()) {
    error = "more than one image given: " + argument;
    return false;
  }
  image = argument;
  return true;
}

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  if (argc <= 1) {
    o.sample = true;
    return o;
  }
  std::string strokeFile;
  // Options that take a text, a number, or nothing.
  const std::pair<const char*, std::string*> texts[] = {
      {"--strokes", &strokeFile}, {"--svg", &o.svg},       {"--json", &o.json},
      {"--png", &o.png},          {"--library", &o.libraryFolder}};
  const std::pair<const char*, int32_t*> numbers[] = {
      {kCornerScaleRange.option, &o.pen.cornerScale},
      {kFitToleranceX2Range.option, &o.pen.fitToleranceX2}};
  const std::pair<const char*, bool*> flags[] = {
      {"--grey-edges", &o.pen.greyEdges}, {"--detector-option", &o.pen.detectorOption},
      {"--single-piece", &o.pen.singlePiece}, {"--close", &o.closePath},
      {"--help", &o.help},            {"-h", &o.help},
      {"--version", &o.version}};
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances `i` past the value. The next argument is taken whatever it looks like, so
    // `--corner-scale -5` reaches the range check instead of being read as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    bool known = false, ok = true;
    for (const auto& [name, field] : texts)
      if (a == name) known = true, ok = value(*field);
    for (const auto& [name, field] : numbers) {
      if (a != name) continue;
      known = true;
      std::string text;
      ok = value(text);
      if (ok && !ParseInt(text, *field)) {
        error = a + ": not an integer: " + text;
        ok = false;
      }
    }
    for (const auto& [name, field] : flags)
      if (a == name) known = true, *field = true;
    if (a == "--stroke") {
      known = true;
      std::string text;
      Stroke s{};
      ok = value(text);
      if (ok && !ParseStroke(text, s)) {
        error = "--stroke: expected X0,Y0,X1,Y1, got " + text;
        ok = false;
      }
      if (ok) o.strokes.push_back(s);
    }
    // Tested before `known`, since an option with a bad value is known as well.
    if (!ok) return std::nullopt;
    if (known) continue;
    if (!TakeImageArgument(a, o.image, error)) return std::nullopt;
  }
  // Returns before the checks below, so --help works without an image or strokes. An argument that
  // failed in the loop has already ended parsing.
  if (o.help || o.version) return o;
  if (error = PenSettingsError(o.pen); !error.empty()) return std::nullopt;
  if (o.image.empty()) {
    error = "no image given";
    return std::nullopt;
  }
  // Read only now, so strokes from the file follow every --stroke given, wherever --strokes stood
  // on the command line.
  if (!strokeFile.empty() && !ReadStrokeFile(strokeFile, o.strokes, error)) return std::nullopt;
  if (o.strokes.empty()) {
    error = "no strokes given (--stroke or --strokes)";
    return std::nullopt;
  }
  return o;
}

}  // namespace morvend::tool
