#include "platform/module_services.h"

#include <dlfcn.h>

namespace morvend::platform {

std::string ModuleFileName(const char* /*moduleName*/, const void* addressInModule) {
  Dl_info info{};
  if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr) return {};
  return info.dli_fname;
}

ModuleHandle LoadModule(const std::string& path) {
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* FindExport(ModuleHandle module, const char* name) {
  if (module == nullptr) return nullptr;
  return dlsym(module, name);
}

void UnloadModule(ModuleHandle module) {
  if (module != nullptr) dlclose(module);
}

}  // namespace morvend::platform
