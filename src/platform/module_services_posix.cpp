#include "platform/module_services.h"

#include <dlfcn.h>

namespace morvend::platform {
namespace {

// The OpenMP runtime's worker threads stay parked between parallel regions;
// closing the module that brought the runtime in would unmap it under them.
// So the module that holds this code stays loaded until the process ends
// (and with it the runtime it depends on), as on Windows.
void PinThisModule() {}
struct ModulePin {
  ModulePin() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&PinThisModule), &info) == 0 ||
        info.dli_fname == nullptr)
      return;
    // Finds the module already loaded and marks it; loads nothing.
    dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
} const pin;

}  // namespace

bool SameFileName(NativePathView a, NativePathView b) { return a == b; }

NativePath ModuleFileName(const char* /*moduleName*/, const void* addressInModule) {
  Dl_info info{};
  if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

ModuleHandle LoadModule(const NativePath& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

std::FILE* OpenFile(const NativePath& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

}  // namespace morvend::platform
