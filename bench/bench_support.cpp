/*
 * Replaces the program's global operator new and delete with versions that keep the live and peak
 * byte counts in atomics, and provides the scene and the host for timing whole library calls. To
 * measure a stretch of work, call ResetHeapPeak before it and HeapPeakBytes after it. The counters
 * are shared by all threads, so anything allocated elsewhere meanwhile is counted too.
 */
#include "bench_support.h"

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "support/scenes.h"

namespace {
std::atomic<uint64_t> liveBytes{0};
std::atomic<uint64_t> peakBytes{0};
std::atomic<uint64_t> baseBytes{0};

void Count(void* block) {
  if (block == nullptr) return;
  // Counts the block's usable size, not the requested one, because delete can find out only the
  // former; both sides must use the same measure for the live count to return to its old value.
  const uint64_t live = liveBytes += malloc_usable_size(block);
  uint64_t peak = peakBytes.load();
  // A failed exchange reloads `peak`, so the loop ends once this thread has stored its value or
  // another has stored one at least as high.
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
}
}  // namespace

void* operator new(size_t bytes) {
  // malloc may answer a request for zero bytes with null, which would be taken for a lack of
  // memory.
  void* block = std::malloc(bytes ? bytes : 1);
  if (block == nullptr) throw std::bad_alloc();
  Count(block);
  return block;
}
void* operator new[](size_t bytes) { return operator new(bytes); }
void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  // The size has to be read before the block is freed.
  liveBytes -= malloc_usable_size(block);
  std::free(block);
}
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete(void* block, size_t) noexcept { operator delete(block); }
void operator delete[](void* block, size_t) noexcept { operator delete(block); }
// The non-throwing forms too (std::stable_sort's buffer uses them): left to
// the runtime, they would hand the deletes above blocks they never counted,
// and a sanitizer build reports the mismatch.
void* operator new(size_t bytes, const std::nothrow_t&) noexcept {
  void* block = std::malloc(bytes ? bytes : 1);
  Count(block);
  return block;
}
void* operator new[](size_t bytes, const std::nothrow_t& tag) noexcept { return operator new(bytes, tag); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace morvend::bench {

void ResetHeapPeak() {
  baseBytes = liveBytes.load();
  peakBytes = liveBytes.load();
}

uint64_t HeapPeakBytes() { return peakBytes.load() - baseBytes.load(); }

host::MemoryImage SpeedScene(int32_t width, int32_t height, int32_t channels) {
  // At height 800 the disc is centred at y = 640 with radius 240, so its top lies at 400.
  const double cx = width / 2.0, cy = height / 2.0 + height * 0.3;
  const double r = height * 0.3;  // the top of the disc passes the centre
  host::MemoryImage image = test::DrawScene(width, height, channels, test::Disc(cx, cy, r),
                                            {150, 140, 120}, {90, 80, 100}, 2);
  test::AddTexture(image, 20, 9);
  test::GaussianBlur(image, 1.0);
  test::AddNoise(image, 8, 1234);
  return image;
}

WholeCall::WholeCall(host::MemoryImage img) : WholeCall(std::move(img), MORVEND_MODULE_DIR) {}

WholeCall::WholeCall(host::MemoryImage img, const std::string& moduleFolder) : image(std::move(img)) {
  // The services point at this object's own members, so a copied or moved WholeCall would still
  // refer to the old one.
  services = HostServices{&image, &allocator, nullptr, &converter};
  if (!library.Load(moduleFolder)) {
    std::fprintf(stderr, "cannot load Morvend.dll from %s\n", moduleFolder.c_str());
    std::exit(1);
  }
}

int32_t WholeCall::Call(SmearParams params, PathVector& path, std::vector<Point2d>* out) {
  host::HostResult result;
  const int32_t code = library.AlgSmear()(&services, &params, &path, &result.holder);
  // Without `out`, or after a failure, the result is never committed and `out` is left untouched.
  if (code == kMorvendOk && out != nullptr) {
    result.Commit();
    *out = result.chain;
  }
  return code;
}

}  // namespace morvend::bench
