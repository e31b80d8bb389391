// `morvend serve`: the pen in a browser.
#ifndef MORVEND_TOOLS_SERVE_H
#define MORVEND_TOOLS_SERVE_H

#include "command_line.h"

namespace morvend::tool {

// `self` is the tool's own argv[0].
int ServeMain(const ServeOptions& options, const char* self);

}  // namespace morvend::tool

#endif
