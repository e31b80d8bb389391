// The morvend command line, `morvend serve` included, parsed by CLI11.
#ifndef MORVEND_TOOLS_COMMAND_LINE_H
#define MORVEND_TOOLS_COMMAND_LINE_H

#include <string>
#include <vector>

#include "document.h"
#include "options.h"

namespace morvend::tool {

// morvend IMAGE --stroke ... | --strokes FILE [options]
struct TraceOptions {
  std::string image;
  std::vector<Stroke> strokes;
  std::string libraryFolder;  // empty: the tool's own folder
  std::string svg, json, png;
  PenSettings pen;
  bool closePath = false;  // closes the path on the last stroke
  FarStart farStart = FarStart::kNewSubpath;
};

// morvend serve [IMAGE] [options]
struct ServeOptions {
  std::string image;          // empty: the bundled sample
  std::string address = "127.0.0.1";
  int port = 8421;            // 0: any free port
  std::string libraryFolder;  // empty: the tool's own folder
  int exitAfterSeconds = 0;   // 0: serve until stopped
};

struct CommandLine {
  enum class Action { kSample, kTrace, kServe, kHelp, kVersion, kError };
  Action action = Action::kError;
  TraceOptions trace;
  ServeOptions serve;
  std::string text;  // the help text, or what is wrong
};

// Parses the whole command line. No arguments at all run the sample.
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace morvend::tool

#endif
