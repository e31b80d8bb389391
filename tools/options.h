// Command-line options of the morvend tool and the stroke file reader.
#ifndef MORVEND_TOOLS_OPTIONS_H
#define MORVEND_TOOLS_OPTIONS_H

#include <optional>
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
  int32_t lowest, highest;
  const char* unit;
};
inline constexpr SettingRange kCornerScaleRange{"--corner-scale", "cornerScale", 1, 1000, "points"};
inline constexpr SettingRange kFitToleranceX2Range{"--fit-tolerance-x2", "fitToleranceX2", 1, 1000, "half pixels"};
// Empty when both settings lie in their ranges, else what is wrong, naming
// the setting by its option or by its JSON name.
std::string PenSettingsError(const PenSettings& settings, bool byOption = true);

// The parameters of one call of the pen.
SmearParams MakeSmearParams(const PenSettings& settings, const Stroke& stroke, bool closePath);
// Empty when both ends of the stroke lie in the image, else which does not.
std::string StrokeOutsideError(const Stroke& stroke, int32_t width, int32_t height);

struct Options {
  std::string image;
  std::vector<Stroke> strokes;
  std::string libraryFolder;  // empty: the tool's own folder
  std::string svg, json, png;
  PenSettings pen;
  bool closePath = false;  // closes the path on the last stroke
  bool sample = false;  // no arguments: run on the committed sample
  bool help = false;
  bool version = false;
};

// Parses argv; on error returns nothing and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

// An argument that is not an option names the image; false, with `error`
// set, for an unknown option or a second image.
bool TakeImageArgument(const std::string& argument, std::string& image, std::string& error);

// One "x0 y0 x1 y1" a line, '#' starts a comment; errors name the line.
bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error);
// "x0,y0,x1,y1".
bool ParseStroke(const std::string& text, Stroke& stroke);

const char* Usage();

// The bundled sample picture and its strokes.
std::string SamplePicturePath();
std::string SampleStrokesPath();

}  // namespace morvend::tool

#endif
