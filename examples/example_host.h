// What both examples share: loading the pen by path, and the smallest host
// objects (a grey image in memory, the heap, no colour conversion).
#ifndef MORVEND_EXAMPLE_HOST_H
#define MORVEND_EXAMPLE_HOST_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "morvend.h"

#if defined(_WIN32)
#include <windows.h>
inline void* OpenPen(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');  // UTF-16 never needs more units
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size())));
  return LoadLibraryW(wide.c_str());
}
inline void* FindSmear(void* module) { return (void*)GetProcAddress((HMODULE)module, "Alg_Smear"); }
#else
#include <dlfcn.h>
inline void* OpenPen(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
inline void* FindSmear(void* module) { return dlsym(module, "Alg_Smear"); }
#endif

// Alg_Smear of folder/Morvend.dll, or null.
inline MorvendAlgSmearFn LoadSmear(const std::string& folder) {
  void* module = OpenPen(folder + "/Morvend.dll");
  return module ? reinterpret_cast<MorvendAlgSmearFn>(FindSmear(module)) : nullptr;
}

// A grey image in memory: a bright square from (80, 60) to (240, 180) on a dark ground.
struct GreyImage final : ImageSource {
  int32_t width = 320, height = 240;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(width) * size_t(height), 40);
  GreyImage() {
    for (int32_t y = 60; y < 180; ++y)
      for (int32_t x = 80; x < 240; ++x) pixels[size_t(y) * size_t(width) + size_t(x)] = 210;
  }
  int32_t Width() override { return width; }
  int32_t Height() override { return height; }
  int32_t ChannelCount(int32_t) override { return 1; }
  bool ReadChannel(uint8_t* destination, int32_t channel, IntRect* r, int32_t) override {
    if (channel != 0 || r->x0 < 0 || r->y0 < 0 || r->x1 > width || r->y1 > height) return false;
    for (int32_t y = r->y0; y < r->y1; ++y, destination += r->x1 - r->x0)
      std::memcpy(destination, &pixels[size_t(y) * size_t(width) + size_t(r->x0)], size_t(r->x1 - r->x0));
    return true;
  }
};

struct HeapAllocator final : HostAllocator {
  void* Allocate(uint32_t bytes) override { return std::malloc(bytes); }
  void Free(void* block) override { std::free(block); }
};

// Called only for images of two or four and more channels; these hosts have one.
struct NoConversion final : ColorConverter {
  bool Convert(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
               int32_t, int32_t) override {
    return false;
  }
};

// The pen and what the host hands every call.
struct ExampleHost {
  GreyImage image;
  HeapAllocator allocator;
  NoConversion converter;
  HostServices services{&image, &allocator, nullptr, &converter};
  MorvendAlgSmearFn smear = nullptr;

  // Loads the pen from the folder argv[1] names, or the installed one;
  // false, saying why, when it cannot.
  bool Load(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : MORVEND_MODULE_DIR;
    smear = LoadSmear(folder);
    if (smear == nullptr) std::fprintf(stderr, "no Alg_Smear in %s/Morvend.dll\n", folder.c_str());
    return smear != nullptr;
  }

  // One call: on success `chain` becomes the new path. Either way the
  // library's copy of the result is given back, so nothing leaks.
  int32_t Smear(SmearParams params, std::vector<Point2d>& chain) {
    PathVector path = MorvendNodesFromChain(chain);  // the path so far, as nodes
    ResultHolder<Point2d> holder{&chain, nullptr, MorvendCommitResult<Point2d>, nullptr};
    const int32_t code = smear(&services, &params, &path, &holder);
    if (code == kMorvendOk) holder.commit(&holder);  // copies into chain, frees the library's copy
    else if (holder.produced != nullptr) holder.release(&holder);
    return code;
  }
};

#endif
