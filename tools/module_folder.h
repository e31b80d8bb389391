// Finding and loading the pen's module folder for the tool.
#ifndef MORVEND_TOOLS_MODULE_FOLDER_H
#define MORVEND_TOOLS_MODULE_FOLDER_H

#include <string>

#include "reference_host.h"

namespace morvend::tool {

// The tool's own folder, or the build tree's module folder beside it.
std::string DefaultLibraryFolder(const char* argv0);

// The folder of the bundled sample (sample.png, sample.strokes): the one
// installed beside the tool, else the source tree's. No argv0: the source
// tree's.
std::string SampleFolder(const char* argv0 = nullptr);
std::string SamplePicturePath(const std::string& folder = SampleFolder());
std::string SampleStrokesPath(const std::string& folder = SampleFolder());

// Loads Morvend.dll from `folder` after checking that its companions lie
// beside it (the pen only finds out at its first call, and then says 7);
// on failure `error` names the missing file.
bool LoadPen(const std::string& folder, host::SmearLibrary& library, std::string& error);

}  // namespace morvend::tool

#endif
