#include "options.h"

#include <charconv>
#include <fstream>
#include <sstream>

namespace morvend::tool {
namespace {

bool ParseInt(const std::string& text, int32_t& value) {
  const char* end = text.data() + text.size();
  auto [at, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && at == end;
}

}  // namespace

const char* Usage() {
  return "usage: morvend [IMAGE (--stroke X0,Y0,X1,Y1)... | IMAGE --strokes FILE] [options]\n"
         "       morvend            (no arguments: runs on the bundled sample)\n"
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
         "  --corner-scale N        corner detection window in points (default 6)\n"
         "  --fit-tolerance-x2 N    twice the fitting tolerance in pixels (default 10)\n"
         "  --close                 close the path on the last stroke\n";
}

bool ParseStroke(const std::string& text, Stroke& stroke) {
  std::string parts[4];
  size_t from = 0;
  for (int i = 0; i < 4; ++i) {
    const size_t comma = i < 3 ? text.find(',', from) : text.size();
    if (comma == std::string::npos) return false;
    parts[i] = text.substr(from, comma - from);
    from = comma + 1;
  }
  return ParseInt(parts[0], stroke.start.x) && ParseInt(parts[1], stroke.start.y) &&
         ParseInt(parts[2], stroke.end.x) && ParseInt(parts[3], stroke.end.y);
}

bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read stroke file " + path;
    return false;
  }
  std::string line;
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

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error) {
  Options o;
  if (argc <= 1) {
    o.sample = true;
    return o;
  }
  std::string strokeFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = a + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    auto number = [&](int32_t& out) {
      std::string text;
      if (!value(text)) return false;
      if (!ParseInt(text, out)) {
        error = a + ": not an integer: " + text;
        return false;
      }
      return true;
    };
    std::string text;
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--stroke") {
      if (!value(text)) return std::nullopt;
      Stroke s{};
      if (!ParseStroke(text, s)) {
        error = "--stroke: expected X0,Y0,X1,Y1, got " + text;
        return std::nullopt;
      }
      o.strokes.push_back(s);
    } else if (a == "--strokes") {
      if (!value(strokeFile)) return std::nullopt;
    } else if (a == "--svg") {
      if (!value(o.svg)) return std::nullopt;
    } else if (a == "--json") {
      if (!value(o.json)) return std::nullopt;
    } else if (a == "--png") {
      if (!value(o.png)) return std::nullopt;
    } else if (a == "--library") {
      if (!value(o.libraryFolder)) return std::nullopt;
    } else if (a == "--corner-scale") {
      if (!number(o.cornerScale)) return std::nullopt;
    } else if (a == "--fit-tolerance-x2") {
      if (!number(o.fitToleranceX2)) return std::nullopt;
    } else if (a == "--grey-edges") o.greyEdges = true;
    else if (a == "--detector-option") o.detectorOption = true;
    else if (a == "--single-piece") o.singlePiece = true;
    else if (a == "--close") o.closePath = true;
    else if (!a.empty() && a[0] == '-') {
      error = "unknown option " + a;
      return std::nullopt;
    } else if (o.image.empty()) o.image = a;
    else {
      error = "more than one image given: " + a;
      return std::nullopt;
    }
  }
  if (o.help) return o;
  if (o.image.empty()) {
    error = "no image given";
    return std::nullopt;
  }
  if (!strokeFile.empty() && !ReadStrokeFile(strokeFile, o.strokes, error)) return std::nullopt;
  if (o.strokes.empty()) {
    error = "no strokes given (--stroke or --strokes)";
    return std::nullopt;
  }
  return o;
}

}  // namespace morvend::tool
