// Finding and loading the pen's module folder for the tool.
#ifndef MORVEND_TOOLS_MODULE_FOLDER_H
#define MORVEND_TOOLS_MODULE_FOLDER_H

#include <string>

#include "reference_host.h"

namespace morvend::tool {

// The tool's own folder, or the build tree's module folder beside it.
std::string DefaultLibraryFolder(const char* argv0);

// Loads Morvend.dll from `folder` after checking that its companions lie
// beside it (the pen only finds out at its first call, and then says 7);
// on failure `error` names the missing file.
bool LoadPen(const std::string& folder, host::SmearLibrary& library, std::string& error);

}  // namespace morvend::tool

#endif
