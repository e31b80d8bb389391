#include "module_loader.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace morvend::host {

#if defined(_WIN32)

namespace {

// UTF-8 to UTF-16; empty for an empty or malformed path.
std::wstring Widened(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
  return wide;
}

}  // namespace

void* OpenModule(const std::string& utf8Path) {
  const std::wstring path = Widened(utf8Path);
  if (path.empty()) return nullptr;
  // A broken or missing module is reported by the null handle alone: no
  // error box pops up (for this thread, during this load only).
  DWORD previousMode = 0;
  const bool quiet = SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &previousMode);
  HMODULE module = LoadLibraryW(path.c_str());
  if (quiet) SetThreadErrorMode(previousMode, nullptr);
  return reinterpret_cast<void*>(module);
}

void* ModuleExport(void* module, const char* name) {
  if (module == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void CloseModule(void* module) {
  if (module != nullptr) FreeLibrary(static_cast<HMODULE>(module));
}

#else

void* OpenModule(const std::string& utf8Path) { return dlopen(utf8Path.c_str(), RTLD_NOW | RTLD_LOCAL); }

void* ModuleExport(void* module, const char* name) {
  if (module == nullptr) return nullptr;
  return dlsym(module, name);
}

void CloseModule(void* module) {
  if (module != nullptr) dlclose(module);
}

#endif

}  // namespace morvend::host
