#include "platform/module_services.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace morvend::platform {
namespace {

// Every path goes through the wide-character functions: the ANSI ones turn
// each character outside the code page into '?', and a folder of that name
// cannot be found again.

// The first guess for a module's file name, doubled until the name fits, up
// to the longest path the system allows.
constexpr DWORD kFirstFileNameSize = MAX_PATH;
constexpr DWORD kLongestPath = 32768;

// The module whose code holds `address`, without taking a reference.
HMODULE ModuleHolding(const void* address) {
  HMODULE module = nullptr;
  const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExW(flags, static_cast<LPCWSTR>(address), &module)) return nullptr;
  return module;
}

// The OpenMP runtime is linked into the module, and its worker threads stay
// parked inside the module's code between parallel regions; unloading the
// module under them crashes the process. So the module that holds this code
// stays mapped until the process ends: FreeLibrary only drops the count, and
// loading it again from the same path finds it in place.
void PinThisModule() {}
struct ModulePin {
  ModulePin() {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&PinThisModule), &module);
  }
} const pin;

// The full file name of `module`; empty when the loader does not know it.
NativePath FileNameOf(HMODULE module) {
  NativePath name(kFirstFileNameSize, L'\0');
  for (;;) {
    const DWORD size = DWORD(name.size());
    const DWORD length = GetModuleFileNameW(module, name.data(), size);
    if (length == 0) return {};
    if (length < size) {
      name.resize(length);
      return name;
    }
    // A length equal to the size given means the name was cut short.
    if (size >= kLongestPath) return {};
    name.resize(2 * size);
  }
}

}  // namespace

bool SameFileName(NativePathView a, NativePathView b) {
  // Ordinal, as the file system compares names: no locale's rules.
  return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) == CSTR_EQUAL;
}

NativePath ModuleFileName(const char* moduleName, const void* addressInModule) {
  HMODULE module = GetModuleHandleW(NativeName(moduleName).c_str());
  // By name the loader answers with the first module of that name. When that
  // is not the one holding the address (a second copy loaded from another
  // folder, or this copy renamed) the module's own file is the right answer.
  if (addressInModule != nullptr) {
    const HMODULE self = ModuleHolding(addressInModule);
    if (self != nullptr && self != module) module = self;
  }
  if (module == nullptr) return {};
  return FileNameOf(module);
}

ModuleHandle LoadModule(const NativePath& path) {
  // A broken or missing module is reported by the null handle alone: no
  // error box pops up in the host (for this thread, during this load only).
  DWORD previousMode = 0;
  const bool quiet =
      SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryW(path.c_str());
  if (quiet) SetThreadErrorMode(previousMode, nullptr);
  return reinterpret_cast<ModuleHandle>(module);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

std::FILE* OpenFile(const NativePath& path, const char* mode) {
  const NativePath wideMode = NativeName(mode);
  return _wfopen(path.c_str(), wideMode.c_str());
}

}  // namespace morvend::platform
