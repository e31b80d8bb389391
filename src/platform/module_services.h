// Operating-system module services: the only code that touches the loader.
// One implementation per platform (module_services_posix.cpp,
// module_services_windows.cpp); nothing else includes a platform header.
// A module that links this layer stays loaded until the process ends, on
// both platforms: the OpenMP worker threads it starts outlive every call.
#ifndef MORVEND_PLATFORM_MODULE_SERVICES_H
#define MORVEND_PLATFORM_MODULE_SERVICES_H

#include <string>

namespace morvend::platform {

using ModuleHandle = void*;

// Full file name of the loaded module called `moduleName` that contains
// `addressInModule`; empty when it cannot be found. Windows asks the loader
// for the module by name (and takes the module that holds the address when
// that is another one), POSIX asks which file holds the address.
std::string ModuleFileName(const char* moduleName, const void* addressInModule);

// Loads the module at `path`; null on failure.
ModuleHandle LoadModule(const std::string& path);

// Address of the export `name`; null when missing.
void* FindExport(ModuleHandle module, const char* name);

// Unloads a module obtained from LoadModule; null is ignored.
void UnloadModule(ModuleHandle module);

}  // namespace morvend::platform

#endif
