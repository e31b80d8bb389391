/*
 * Turns the program's arguments into a CommandLine: an action, the options that go with it, and a
 * text for help or errors. CLI11 writes the values straight into the trace and serve options, and
 * what it does not check itself is checked after the parse. The action starts as kError and is
 * changed only where a path has succeeded, so an early return with a text is an error. Help,
 * version and serve are settled before the trace checks, so they need neither an image nor a
 * stroke.
 */
#include "command_line.h"

#include <CLI/CLI.hpp>

namespace morvend::tool {
namespace {

const char kHelpHint[] = " (morvend --help lists the options)";

// The setting of `range`, with its range and unit in the help.
CLI::Option* AddSetting(CLI::App& app, const SettingRange& range, int32_t& value, const char* what) {
  // The range is only shown here, not enforced: CLI11 accepts any int32_t, and ParseCommandLine
  // hands the settings to PenSettingsError afterwards.
  const std::string help = std::string(what) + ", " + std::to_string(range.lowest) + " to " +
                           std::to_string(range.highest) + " " + range.unit;
  // The default in the help is the value held at this moment, so `value` must be set before the
  // call.
  return app.add_option(range.option, value, help)
      ->type_name("N")
      ->capture_default_str();
}

// Returns the message for the first text that does not parse, or an empty string when all do.
// Strokes ahead of the bad one have already been appended by then.
std::string StrokesError(const std::vector<std::string>& texts, std::vector<Stroke>& strokes) {
  for (const std::string& text : texts) {
    Stroke s{};
    if (!ParseStroke(text, s)) return "--stroke: expected X0,Y0,X1,Y1, got " + text;
    strokes.push_back(s);
  }
  return {};
}

}  // namespace

CommandLine ParseCommandLine(int argc, char** argv) {
  CommandLine line;
  if (argc <= 1) {
    line.action = CommandLine::Action::kSample;
    return line;
  }
  // CLI11 keeps references to these fields and to the locals below, so all of them must live until
  // the parse is done.
  TraceOptions& t = line.trace;
  ServeOptions& s = line.serve;
  std::vector<std::string> strokeTexts;
  std::string strokeFile;
  bool version = false;
  std::string farStart = "new";

  CLI::App app{"morvend: the edge-snapping pen outside an editor.\n"
               "  morvend IMAGE (--stroke X0,Y0,X1,Y1 ... | --strokes FILE) [options]\n"
               "  morvend serve [IMAGE] [options]     the pen in a browser (morvend serve --help)\n"
               "  morvend                             traces the bundled sample\n",
               "morvend"};
  const char* const library = "folder of Morvend.dll and its companions (default: the tool's own)";
  app.add_flag("--version", version, "print the version and exit");
  app.add_option("image", t.image, "PNG, JPEG, BMP or TGA image to trace")->type_name("IMAGE");
  // A vector option would otherwise go on taking values, and an image named after a stroke would
  // be read as another stroke. With one value each, --stroke is repeated instead.
  app.add_option("--stroke", strokeTexts, "a stroke in image pixels (repeatable, in drawing order)")
      ->type_name("X0,Y0,X1,Y1")
      ->allow_extra_args(false);
  app.add_option("--strokes", strokeFile, "strokes from a file, one 'x0 y0 x1 y1' or 'x0,y0,x1,y1' a line")
      ->type_name("FILE");
  app.add_option("--svg", t.svg, "write the path over the image, with anchors, handles and strokes")
      ->type_name("FILE");
  app.add_option("--json", t.json, "write every call: stroke, result code and words, time, path")->type_name("FILE");
  app.add_option("--png", t.png, "write the path drawn over the image")->type_name("FILE");
  app.add_option("--library", t.libraryFolder, library)->type_name("DIR");
  app.add_flag("--grey-edges", t.pen.greyEdges, "detect edges on a smoothed grey image");
  app.add_flag("--detector-option", t.pen.detectorOption, "the detector's option flag (wider keep-clear zone)");
  app.add_flag("--single-piece", t.pen.singlePiece, "no corner detection: one curve piece per stroke");
  AddSetting(app, kCornerScaleRange, t.pen.cornerScale, "corner detection window");
  AddSetting(app, kFitToleranceX2Range, t.pen.fitToleranceX2, "twice the fitting tolerance");
  app.add_flag("--close", t.closePath, "close the path on the last stroke");
  // Kept as a string, so that the help can show the default and IsMember can refuse other words;
  // it becomes a FarStart after the parse.
  app.add_option("--far-start", farStart,
                 "a stroke that starts too far from the open path's end to continue it: 'new' starts a new "
                 "subpath there, 'join' joins it with a straight line")
      ->check(CLI::IsMember({"new", "join"}))
      ->type_name("new|join")
      ->capture_default_str();

  CLI::App* serve = app.add_subcommand("serve", "the pen in a browser: a page and a JSON interface on this machine");
  serve->add_option("image", s.image, "PNG, JPEG, BMP or TGA image to open (default: the bundled sample)")
      ->type_name("IMAGE");
  serve->add_option("--port", s.port, "port to listen on, 0 for any free one")
      ->check(CLI::Range(0, 65535))
      ->type_name("N")
      ->capture_default_str();
  serve->add_option("--host", s.address, "address to bind (this machine only by default)")
      ->type_name("ADDRESS")
      ->capture_default_str();
  serve->add_option("--library", s.libraryFolder, library)->type_name("DIR");
  serve->add_option("--exit-after", s.exitAfterSeconds, "stop serving after this many seconds (for scripts)")
      ->check(CLI::Range(1, 86400))
      ->type_name("SECONDS");

  // A request for help also arrives as an exception. CallForHelp derives from ParseError, so it
  // must be caught first or help would be reported as an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    line.action = CommandLine::Action::kHelp;
    line.text = (app.got_subcommand(serve) ? serve : &app)->help();
    return line;
  } catch (const CLI::ParseError& e) {
    line.text = std::string(e.what()) +
                (app.got_subcommand(serve) ? " (morvend serve --help lists its options)" : kHelpHint);
    return line;
  }
  if (version) {
    line.action = CommandLine::Action::kVersion;
    return line;
  }
  // True when the subcommand was given on the command line.
  if (*serve) {
    line.action = CommandLine::Action::kServe;
    return line;
  }
  // Each step runs only if the one before left the text empty, so the first problem found is the
  // one reported: a malformed stroke comes before a bad setting, and that before a missing image.
  if ((line.text = StrokesError(strokeTexts, t.strokes)).empty() &&
      (line.text = PenSettingsError(t.pen)).empty() && t.image.empty())
    line.text = "no image given";
  // A stroke file's error names the file and the line: no hint needed.
  if (line.text.empty() && !strokeFile.empty() && !ReadStrokeFile(strokeFile, t.strokes, line.text)) return line;
  // Checked after the file is read, since a file holding only comments may add no stroke.
  if (line.text.empty() && t.strokes.empty()) line.text = "no strokes given (--stroke or --strokes)";
  t.farStart = farStart == "join" ? FarStart::kJoin : FarStart::kNewSubpath;
  if (line.text.empty()) line.action = CommandLine::Action::kTrace;
  else line.text += kHelpHint;
  return line;
}

}  // namespace morvend::tool
