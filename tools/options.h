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

struct Options {
  std::string image;
  std::vector<Stroke> strokes;
  std::string libraryFolder;  // empty: the tool's own folder
  std::string svg, json, png;
  bool greyEdges = false;
  bool detectorOption = false;
  bool singlePiece = false;
  bool closePath = false;  // closes the path on the last stroke
  int32_t cornerScale = 6;
  int32_t fitToleranceX2 = 10;
  bool sample = false;  // no arguments: run on the committed sample
  bool help = false;
  bool version = false;
};

// Parses argv; on error returns nothing and sets `error`.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error);

// One "x0 y0 x1 y1" a line, '#' starts a comment; errors name the line.
bool ReadStrokeFile(const std::string& path, std::vector<Stroke>& strokes, std::string& error);
// "x0,y0,x1,y1".
bool ParseStroke(const std::string& text, Stroke& stroke);

const char* Usage();

}  // namespace morvend::tool

#endif
