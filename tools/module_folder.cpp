/*
 * Finds the folders the tool works from and loads the pen. DefaultLibraryFolder and SampleFolder
 * both start from the executable's own folder and try fixed places relative to it. LoadPen takes a
 * library folder, checks that the modules are there and then hands it to SmearLibrary.
 */
#include "module_folder.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace morvend::tool {
namespace {

fs::path OwnFolder(const char* argv0) {
  std::error_code ec;
  // The link names the running binary even when the shell found it through PATH and argv0 is a
  // bare name. The fallback takes argv0 against the current folder.
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec) self = fs::absolute(argv0, ec);
  return self.parent_path();
}

}  // namespace

std::string DefaultLibraryFolder(const char* argv0) {
  const fs::path own = OwnFolder(argv0);
  if (fs::exists(own / "Morvend.dll")) return own.string();
  if (fs::exists(own / ".." / "modules" / "Morvend.dll")) return (own / ".." / "modules").string();
  // Installed: bin/morvend beside the installed module folder.
  if (fs::exists(own / MORVEND_INSTALLED_MODULE_DIR / "Morvend.dll"))
    return (own / MORVEND_INSTALLED_MODULE_DIR).lexically_normal().string();
  // Nothing was found, but a folder is still returned, so that LoadPen has one to name in its
  // message.
  return own.string();
}

std::string SampleFolder(const char* argv0) {
  if (argv0 != nullptr) {
    const fs::path installed = OwnFolder(argv0) / MORVEND_INSTALLED_SAMPLE_DIR;
    std::error_code ec;
    if (fs::is_regular_file(installed / "sample.png", ec)) return installed.lexically_normal().string();
  }
  return MORVEND_SAMPLE_DIR;
}

std::string SamplePicturePath(const std::string& folder) { return folder + "/sample.png"; }
std::string SampleStrokesPath(const std::string& folder) { return folder + "/sample.strokes"; }

bool LoadPen(const std::string& folder, host::SmearLibrary& library, std::string& error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    error = "the library folder " + folder + " does not exist";
    return false;
  }
  // Checked in this order, so the message names the first module missing.
  for (const char* module : {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"})
    if (!fs::is_regular_file(fs::path(folder) / module, ec)) {
      error = "the library folder " + folder + " has no " + module +
              " (the pen needs Morvend.dll, Zembor_MorvendEdge.dll and Strevolin.dll side by side)";
      return false;
    }
  if (!library.Load(folder)) {
    error = "cannot load Morvend.dll from " + folder + " (not a loadable module with Alg_Smear)";
    return false;
  }
  return true;
}

}  // namespace morvend::tool
