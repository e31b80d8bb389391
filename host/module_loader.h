// The host's side of loading Morvend.dll: open a module by path, look up an
// export, close it. Paths are UTF-8; on Windows they go to the loader as
// wide strings, so folders with names outside the ANSI code page work.
#ifndef MORVEND_HOST_MODULE_LOADER_H
#define MORVEND_HOST_MODULE_LOADER_H

#include <string>

namespace morvend::host {

// The module at `utf8Path`; null when it cannot be loaded (or the path is
// not valid UTF-8).
void* OpenModule(const std::string& utf8Path);

// The address of the export `name`; null when missing or `module` is null.
void* ModuleExport(void* module, const char* name);

// Closes a module from OpenModule; null is ignored.
void CloseModule(void* module);

}  // namespace morvend::host

#endif
