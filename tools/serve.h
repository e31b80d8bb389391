// `morvend serve`: the pen in a browser.
#ifndef MORVEND_TOOLS_SERVE_H
#define MORVEND_TOOLS_SERVE_H

#include <optional>
#include <string>

namespace morvend::tool {

struct ServeOptions {
  std::string image;          // empty: the bundled sample
  std::string address = "127.0.0.1";
  int port = 8421;            // 0: any free port
  std::string libraryFolder;  // empty: the tool's own folder
  int exitAfterSeconds = 0;   // 0: serve until stopped
  bool help = false;
};

// Parses the arguments after "serve"; on error returns nothing and sets `error`.
std::optional<ServeOptions> ParseServeOptions(int argc, char** argv, std::string& error);

// argv[0] is "serve"; `self` is the tool's own argv[0].
int ServeMain(int argc, char** argv, const char* self);

}  // namespace morvend::tool

#endif
