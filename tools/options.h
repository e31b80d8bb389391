// The pen's settings, strokes and the stroke file reader, shared by the tool
// and the page's server.
#ifndef MORVEND_TOOLS_OPTIONS_H
#define MORVEND_TOOLS_OPTIONS_H

#include <string>
#include <vector>

#include "morvend.h"

namespace morvend::tool {

struct Stroke {
  IntPoint start;
  IntPoint end;
};

// The flags and settings of every call, as an editor's pen options.
struct PenSettings {
  bool greyEdges = false;
  bool detectorOption = false;
  bool singlePiece = false;
  int32_t cornerScale = 6;
  int32_t fitToleranceX2 = 10;
};

// The values that mean something: a corner window below one point fits no
// curve at all (every call fails), and past a thousand points no stroke has
// room for a corner; a tolerance below half a pixel only interpolates every
// route point, and past 500 px none of the pen's routes changes.
struct SettingRange {
  const char* option;  // on the command line
  const char* name;    // in the page's JSON interface
  const char* label;   // on the page
  int32_t lowest, highest;
  const char* unit;
};
inline constexpr SettingRange kCornerScaleRange{"--corner-scale", "cornerScale", "corner scale", 1, 1000, "points"};
inline constexpr SettingRange kFitToleranceX2Range{"--fit-tolerance-x2", "fitToleranceX2", "fit tolerance x2", 1, 1000,
                                                   "half pixels"};
// Empty when both settings lie in their ranges, else what is wrong, naming
// the setting by its option or by its JSON name.
std::string PenSettingsError(const PenSettings& settings, bool byOption = true);

// The parameters of one call of the pen.
SmearParams MakeSmearParams(const PenSettings& settings, const Stroke& stroke, bool closePath);
// Empty when the stroke can be traced in a width x height image: both ends
// inside it and apart; else what is wrong.
std::string StrokeError(const Stroke& stroke, int32_t width, int32_t height);

// Four integers "x0 y0 x1 y1", separated by commas, blanks or both.
bool ParseStroke(const std::string& text, Stroke& stroke);
// One stroke a line as ParseStroke reads it, '#' starts a comment; errors
// name the file and the line, or why the file cannot be read.
bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error);

}  // namespace morvend::tool

#endif
