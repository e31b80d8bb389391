/*
 * Checks and converts what the user sets and draws before it reaches the pen. ReadStrokeFile turns
 * lines into strokes through ParseStroke, which looks at syntax alone; StrokeError needs the
 * picture's size to judge the points. PenSettingsError checks the two numeric settings.
 * MakeSmearParams packs settings and stroke into one call's parameters without checking them
 * again, so the checks belong before it.
 */
#include "options.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>

namespace morvend::tool {

std::string PenSettingsError(const PenSettings& settings, bool byOption) {
  for (const auto& [range, value] : {std::pair{kCornerScaleRange, settings.cornerScale},
                                     std::pair{kFitToleranceX2Range, settings.fitToleranceX2}})
    if (value < range.lowest || value > range.highest)
      return std::string(byOption ? range.option : range.name) + " must lie from " + std::to_string(range.lowest) + " to " +
             std::to_string(range.highest) + " " + range.unit + ", got " + std::to_string(value);
  return {};
}

SmearParams MakeSmearParams(const PenSettings& settings, const Stroke& stroke, bool closePath) {
  // Filled by position, so the order must follow the fields of SmearParams; the flags become 0 or
  // 1.
  return SmearParams{stroke.start,
                     stroke.end,
                     uint8_t(settings.greyEdges),
                     uint8_t(settings.detectorOption),
                     uint8_t(settings.singlePiece),
                     uint8_t(closePath),
                     settings.cornerScale,
                     settings.fitToleranceX2};
}

std::string StrokeError(const Stroke& stroke, int32_t width, int32_t height) {
  // Coordinates count from 0: in an image 640 wide, x = 639 passes and x = 640 does not.
  for (const IntPoint& p : {stroke.start, stroke.end})
    if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
      return "point (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") lies outside the " +
             std::to_string(width) + " x " + std::to_string(height) + " image";
  if (stroke.start.x == stroke.end.x && stroke.start.y == stroke.end.y)
    return "the stroke has no length: it starts and ends at (" + std::to_string(stroke.start.x) + ", " +
           std::to_string(stroke.start.y) + ")";
  return {};
}

bool ParseStroke(const std::string& text, Stroke& stroke) {
  int32_t* fields[] = {&stroke.start.x, &stroke.start.y, &stroke.end.x, &stroke.end.y};
  const char* at = text.data();
  const char* const end = at + text.size();
  auto skipSeparators = [&](bool allowComma) {
    bool comma = false;
    // Takes one comma at most: "1 , 2" passes, while in "1,,2" the second comma is left for
    // from_chars, which refuses it.
    for (; at < end && (*at == ' ' || *at == '\t' || *at == '\r' || (*at == ',' && allowComma && !comma)); ++at)
      comma = comma || *at == ',';
  };
  for (size_t i = 0; i < std::size(fields); ++i) {
    skipSeparators(i > 0);
    const auto [next, ec] = std::from_chars(at, end, *fields[i]);
    if (ec != std::errc() || next == at) return false;
    at = next;
    // Without this check "12-3" would read as the two numbers 12 and -3.
    if (i + 1 < std::size(fields) && at < end && *at != ' ' && *at != '\t' && *at != ',') return false;
  }
  skipSeparators(false);
  return at == end;
}

bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read stroke file " + path + ": " + std::strerror(errno);
    return false;
  }
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    // Lines cut down to nothing are still counted, so the number in a message matches the file.
    if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    Stroke s{};
    if (!ParseStroke(line, s)) {
      error = path + ":" + std::to_string(number) + ": expected four integers 'x0 y0 x1 y1' or 'x0,y0,x1,y1'";
      return false;
    }
    // Strokes are added as they are read: an error further down leaves the earlier ones in
    // `strokes`.
    strokes.push_back(s);
  }
  return true;
}

}  // namespace morvend::tool
