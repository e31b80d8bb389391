#include "platform/module_services.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace morvend::platform {
namespace {

// The loader is asked for the name into a zeroed 260-byte (MAX_PATH) buffer
// with 256 as its size, so the result is always terminated.
constexpr DWORD kFileNameBufferSize = 260;
constexpr DWORD kFileNameSizeGiven = 256;

// The module whose code holds `address`, without taking a reference.
HMODULE ModuleHolding(const void* address) {
  HMODULE module = nullptr;
  const DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                      GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  if (!GetModuleHandleExA(flags, static_cast<LPCSTR>(address), &module)) return nullptr;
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
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCSTR>(&PinThisModule), &module);
  }
} const pin;

}  // namespace

std::string ModuleFileName(const char* moduleName, const void* addressInModule) {
  HMODULE module = GetModuleHandleA(moduleName);
  // By name the loader answers with the first module of that name. When that
  // is not the one holding the address (a second copy loaded from another
  // folder, or this copy renamed) the module's own file is the right answer.
  if (addressInModule != nullptr) {
    const HMODULE self = ModuleHolding(addressInModule);
    if (self != nullptr && self != module) module = self;
  }
  if (module == nullptr) return {};
  char buffer[kFileNameBufferSize] = {};
  const DWORD length = GetModuleFileNameA(module, buffer, kFileNameSizeGiven);
  // A length equal to the size given means the name was cut short.
  if (length == 0 || length >= kFileNameSizeGiven) return {};
  return std::string(buffer, length);
}

ModuleHandle LoadModule(const std::string& path) {
  // A broken or missing module is reported by the null handle alone: no
  // error box pops up in the host (for this thread, during this load only).
  DWORD previousMode = 0;
  const bool quiet =
      SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryA(path.c_str());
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

}  // namespace morvend::platform
