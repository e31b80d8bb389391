// Operating-system module services: the only code that touches the loader
// and the file functions that take a path. One implementation per platform
// (module_services_posix.cpp, module_services_windows.cpp); nothing else
// includes a platform header.
// A module that links this layer stays loaded until the process ends, on
// both platforms: the OpenMP worker threads it starts outlive every call.
#ifndef MORVEND_PLATFORM_MODULE_SERVICES_H
#define MORVEND_PLATFORM_MODULE_SERVICES_H

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace morvend::platform {

using ModuleHandle = void*;

// A path as the platform's own functions take it. On Windows that is UTF-16,
// so that a folder named outside the ANSI code page (a user name in Japanese
// or Russian) keeps its name; on POSIX it is the bytes of the file system.
#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif
using NativePath = std::basic_string<PathChar>;
using NativePathView = std::basic_string_view<PathChar>;

// An ASCII name (a file name of this system) in the platform's characters.
inline NativePath NativeName(const char* asciiName) {
  return NativePath(asciiName, asciiName + std::strlen(asciiName));
}

// Whether two file names are the same name to the file system: without
// regard to case on Windows, exactly on POSIX.
bool SameFileName(NativePathView a, NativePathView b);

// Full file name of the loaded module called `moduleName` (ASCII) that
// contains `addressInModule`, of any length; empty when it cannot be found.
// Windows asks the loader for the module by name (and takes the module that
// holds the address when that is another one), POSIX asks which file holds
// the address.
NativePath ModuleFileName(const char* moduleName, const void* addressInModule);

// Loads the module at `path`; null on failure.
ModuleHandle LoadModule(const NativePath& path);

// Address of the export `name`; null when missing.
void* FindExport(ModuleHandle module, const char* name);

// Unloads a module obtained from LoadModule; null is ignored.
void UnloadModule(ModuleHandle module);

// std::fopen for a native path; null on failure.
std::FILE* OpenFile(const NativePath& path, const char* mode);

}  // namespace morvend::platform

#endif
