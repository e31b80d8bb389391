// The smallest host: loads the installed pen, traces one stroke along the top
// edge of a bright square and prints the new path.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "morvend.h"

#if defined(_WIN32)
#include <windows.h>
static void* OpenPen(const std::string& utf8) {
  std::wstring wide(utf8.size(), L'\0');  // UTF-16 never needs more units
  wide.resize(MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), int(wide.size())));
  return LoadLibraryW(wide.c_str());
}
static void* FindSmear(void* module) { return (void*)GetProcAddress((HMODULE)module, "Alg_Smear"); }
#else
#include <dlfcn.h>
static void* OpenPen(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL); }
static void* FindSmear(void* module) { return dlsym(module, "Alg_Smear"); }
#endif

// A grey image in memory.
struct GreyImage final : ImageSource {
  int32_t width = 320, height = 240;
  std::vector<uint8_t> pixels = std::vector<uint8_t>(size_t(width) * size_t(height), 40);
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

// Called only for images of two or four and more channels; this host has one.
struct NoConversion final : ColorConverter {
  bool Convert(int32_t, int32_t, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*, uint8_t*,
               int32_t, int32_t) override {
    return false;
  }
};

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : MORVEND_MODULE_DIR;
  std::printf("morvend.h %d.%d.%d\n", MORVEND_VERSION_MAJOR, MORVEND_VERSION_MINOR, MORVEND_VERSION_PATCH);
  void* module = OpenPen(folder + "/Morvend.dll");
  auto smear = module ? reinterpret_cast<MorvendAlgSmearFn>(FindSmear(module)) : nullptr;
  if (smear == nullptr) {
    std::fprintf(stderr, "no Alg_Smear in %s/Morvend.dll\n", folder.c_str());
    return 1;
  }

  GreyImage image;  // a bright square from (80, 60) to (240, 180)
  for (int32_t y = 60; y < 180; ++y)
    for (int32_t x = 80; x < 240; ++x) image.pixels[size_t(y) * size_t(image.width) + size_t(x)] = 210;
  HeapAllocator allocator;
  NoConversion converter;
  HostServices services{&image, &allocator, nullptr, &converter};
  SmearParams params{{100, 62}, {220, 58}, 0, 0, 0, 0, 6, 10};  // roughly along the top edge
  PathVector path;                                              // a new path
  std::vector<Point2d> chain;
  ResultHolder<Point2d> holder{&chain, nullptr, MorvendCommitResult<Point2d>, nullptr};

  const int32_t code = smear(&services, &params, &path, &holder);
  if (code == kMorvendOk) holder.commit(&holder);  // copies the path and frees the library's copy
  else if (holder.release != nullptr) holder.release(&holder);
  std::printf("Alg_Smear: %d, %zu chain points\n", code, chain.size());
  for (size_t i = 0; i < chain.size(); i += 3) std::printf("  anchor %.1f %.1f\n", chain[i].x, chain[i].y);
  return code == kMorvendOk && chain.size() >= 4 ? 0 : 1;
}
