/*
 * Plays the editor's part in a pen call: it hands out image channels and memory, converts planes
 * to RGB, loads the module and turns chains into path nodes and back. The allocator moves each
 * block between a live table and a kept table, and its counters must change together with them. A
 * module has to be loaded before its entry point is fetched, and that pointer is good only until
 * the next load or unload. The image, allocator and converter can be told to fail, so that a
 * caller can exercise the library's error paths.
 */
#include "reference_host.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <sstream>

#if defined(__SANITIZE_ADDRESS__)
#define MORVEND_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVEND_HOST_ASAN 1
#endif
#endif
#ifndef MORVEND_HOST_ASAN
// Defined as 0 or 1 in every build, so the plain #if tests below work.
#define MORVEND_HOST_ASAN 0
#endif
#if MORVEND_HOST_ASAN
#include <sanitizer/asan_interface.h>
#endif

#include "module_loader.h"

namespace morvend::host {

MemoryImage::MemoryImage(int32_t width, int32_t height, int32_t channels)
    : MemoryImage(width, height, channels,
                  std::vector<uint8_t>(size_t(width) * size_t(height) * size_t(channels), 0)) {}

// The size of `pixels` is not checked here: it must be width * height * channels, because At()
// indexes by those three numbers.
MemoryImage::MemoryImage(int32_t width, int32_t height, int32_t channels,
                         std::vector<uint8_t> pixels)
    : width_(width), height_(height), channels_(channels), pixels_(std::move(pixels)) {}

int32_t MemoryImage::ChannelCount(int32_t /*query*/) {
  // Only a negative value means no override, so a count of 0 can be reported too. ReadChannel
  // still checks against the real count.
  return reportedChannels_ >= 0 ? reportedChannels_ : channels_;
}

void MemoryImage::Fill(uint8_t value) { std::memset(pixels_.data(), value, pixels_.size()); }

namespace {

// Every `step`-th byte from `source`, `count` of them, eight at a time.
template <size_t step>
void CopyEvery(const uint8_t* source, size_t count, uint8_t* destination) {
  // A count of 19 takes two rounds of eight, then three single bytes.
  size_t x = 0;
  for (; x + 8 <= count; x += 8, source += 8 * step) {
    for (size_t k = 0; k < 8; ++k) destination[x + k] = source[k * step];
  }
  for (; x < count; ++x, source += step) destination[x] = *source;
}

}  // namespace

bool MemoryImage::ReadChannel(uint8_t* destination, int32_t channel, IntRect* region,
                              int32_t /*flag*/) {
  // Counted before the checks, so refused reads show in ReadCount() as well.
  ++readCount_;
  if (destination == nullptr || region == nullptr || channel < 0 || channel >= channels_ ||
      channel == failChannel_)
    return false;
  const IntRect r = *region;
  // The region is half-open: x1 may equal the width, and an empty region is refused.
  if (r.x0 < 0 || r.y0 < 0 || r.x1 > width_ || r.y1 > height_ || r.x0 >= r.x1 || r.y0 >= r.y1)
    return false;
  const size_t stride = size_t(channels_), width = size_t(r.x1 - r.x0);
  for (int32_t y = r.y0; y < r.y1; ++y) {
    const uint8_t* source = &At(r.x0, y, channel);
    switch (stride) {
      case 1:
        std::memcpy(destination, source, width);
        break;
      case 3:  // the common case, with the step known to the compiler
        CopyEvery<3>(source, width, destination);
        break;
      case 4:
        CopyEvery<4>(source, width, destination);
        break;
      default:
        for (size_t x = 0; x < width; ++x) destination[x] = source[x * stride];
    }
    // Rows are packed without padding, so the destination needs width times height bytes of the
    // region.
    destination += width;
  }
  return true;
}

namespace {

// Sizes round up to one of eight classes per power of two.
size_t SizeClass(size_t bytes) {
  // For 1000 bytes the step doubles from 8 to 64, and the result is 1024; anything up to 64 bytes,
  // even 0, becomes 64.
  size_t size = bytes < 64 ? 64 : bytes;
  size_t step = 8;
  while (step * 16 <= size) step *= 2;
  return (size + step - 1) / step * step;
}

// A block taken from the system gets an eighth more room than asked for, so
// that it serves a later request that is a little larger (a node table
// grows and shrinks by a tenth from stroke to stroke); a kept block serves
// requests down to half its size.
constexpr size_t kHeadroom = 8;

// What is kept never exceeds this many times the most ever live at once.
constexpr uint64_t kKeptPerLive = 2;

void PoisonKept(void* block, size_t bytes) {
#if MORVEND_HOST_ASAN
  ASAN_POISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}

void UnpoisonTaken(void* block, size_t bytes) {
#if MORVEND_HOST_ASAN
  ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#else
  (void)block, (void)bytes;
#endif
}

}  // namespace

// Blocks still live are freed as well, so LeakReport() has to be read before this.
CountingAllocator::~CountingAllocator() {
  for (auto& [block, info] : live_) std::free(block);
  while (!kept_.empty()) DropKept(kept_.begin());
}

void* CountingAllocator::Allocate(uint32_t bytes) {
  ++requests_;
  // The count is raised first, so the first request is number 1 and a refuseAt_ of 0 never
  // matches.
  if (requests_ == refuseAt_) return nullptr;
  const size_t capacity = SizeClass(bytes);
  void* block = nullptr;
  size_t got = capacity;
  // The smallest kept block that fits is taken, unless it is over twice the class: a request for
  // 1000 bytes accepts 1024 to 2048.
  if (auto it = kept_.lower_bound(capacity); it != kept_.end() && it->first <= 2 * capacity) {
    got = it->first;
    block = it->second;
    kept_.erase(it);
    keptBytes_ -= got;
    UnpoisonTaken(block, got);
    ++reuses_;
  } else {
    // With nothing suitable kept, 1000 bytes become 1024, plus an eighth 1152, which is already a
    // class of its own.
    got = SizeClass(capacity + capacity / kHeadroom);
    block = std::malloc(got);
    if (block == nullptr) return nullptr;
  }
  // The requested size feeds the reports, the capacity the bound on kept memory.
  live_[block] = {bytes, got};
  liveBytes_ += bytes;
  if (liveBytes_ > peakBytes_) peakBytes_ = liveBytes_;
  liveCapacity_ += got;
  if (liveCapacity_ > mostLiveCapacity_) mostLiveCapacity_ = liveCapacity_;
  return block;
}

void CountingAllocator::Free(void* block) {
  auto it = live_.find(block);
  // Null, or a block already freed and not handed out again, also lands here; it is counted and
  // otherwise left alone.
  if (it == live_.end()) {
    ++foreignFrees_;
    return;
  }
  liveBytes_ -= it->second.bytes;
  liveCapacity_ -= it->second.capacity;
  // Copied out because erasing the entry ends its life.
  const size_t capacity = it->second.capacity;
  live_.erase(it);
  Release(block, capacity);
}

void CountingAllocator::Release(void* block, size_t capacity) {
  // Room for the blocks of two calls of different kinds (a small stroke and
  // a large one, one direct and one on grey edges) taking turns.
  const uint64_t bound = std::min(keepLimit_, kKeptPerLive * mostLiveCapacity_);
  // Past this test the block fits an empty store, so the loop below ends at the latest when
  // nothing is kept.
  if (capacity > bound) {
    std::free(block);
    return;
  }
  // The block just freed is the likeliest to be asked for again: smaller
  // kept blocks make room for it.
  while (keptBytes_ + capacity > bound) DropKept(kept_.begin());
  kept_.emplace(capacity, block);
  keptBytes_ += capacity;
  PoisonKept(block, capacity);
}

void CountingAllocator::DropKept(std::multimap<size_t, void*>::iterator it) {
  keptBytes_ -= it->first;
  // The poison was set by hand and must be lifted before the heap gets the block back; the entry
  // is erased last because these lines still read it.
  UnpoisonTaken(it->second, it->first);
  std::free(it->second);
  kept_.erase(it);
}

void CountingAllocator::SetKeepLimit(uint64_t bytes) {
  // With a limit of 0 the store is emptied and every later free goes straight to the system.
  keepLimit_ = bytes;
  while (keptBytes_ > keepLimit_) DropKept(std::prev(kept_.end()));  // the largest first
}

std::string CountingAllocator::LeakReport() const {
  if (live_.empty() && foreignFrees_ == 0) return {};
  std::ostringstream report;
  report << live_.size() << " block(s), " << liveBytes_ << " byte(s) not freed";
  if (foreignFrees_ != 0) report << "; " << foreignFrees_ << " free(s) of unknown blocks";
  return report.str();
}

bool ChannelConverter::Convert(int32_t /*mode*/, int32_t /*option*/, uint8_t* plane0,
                               uint8_t* plane1, uint8_t* plane2, uint8_t* plane3, uint8_t* red,
                               uint8_t* green, uint8_t* blue, int32_t /*reserved*/,
                               int32_t pixelCount) {
  ++calls_;
  lastPlanes[0] = plane0, lastPlanes[1] = plane1, lastPlanes[2] = plane2, lastPlanes[3] = plane3;
  if (fail_ || plane0 == nullptr || red == nullptr || green == nullptr || blue == nullptr ||
      pixelCount < 0)
    return false;
  const size_t n = size_t(pixelCount);
  // Two planes count as grey: without plane2, plane0 goes to all three outputs. plane3 is recorded
  // but not read.
  const bool colour = plane1 != nullptr && plane2 != nullptr;
  std::memcpy(red, plane0, n);
  std::memcpy(green, colour ? plane1 : plane0, n);
  std::memcpy(blue, colour ? plane2 : plane0, n);
  return true;
}

SmearLibrary::~SmearLibrary() { Unload(); }

bool SmearLibrary::Load(const std::string& folder, const std::string& fileName) {
  Unload();
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  path += fileName;
  module_ = OpenModule(path);
  if (module_ == nullptr) return false;
  smear_ = reinterpret_cast<MorvendAlgSmearFn>(ModuleExport(module_, "Alg_Smear"));
  // A module without the export is closed again, so a failed load leaves both members null.
  if (smear_ == nullptr) Unload();
  return smear_ != nullptr;
}

void SmearLibrary::Unload() {
  CloseModule(module_);
  module_ = nullptr;
  smear_ = nullptr;
}

PathVector NodesFromChain(const std::vector<Point2d>& chain) { return MorvendNodesFromChain(chain); }

// Gives 3n - 2 points for n nodes, so 3 nodes make 7; the first in-handle and last out-handle are
// dropped. No nodes give an empty chain.
std::vector<Point2d> ChainFromNodes(const PathVector& nodes) {
  std::vector<Point2d> chain;
  for (size_t k = 0; k < nodes.size(); ++k) {
    if (k > 0) chain.push_back(nodes[k].inHandle);
    chain.push_back(nodes[k].anchor);
    if (k + 1 < nodes.size()) chain.push_back(nodes[k].outHandle);
  }
  return chain;
}

const char* ResultMeaning(int32_t code) {
  switch (code) {
    case kMorvendOk: return "traced";
    case kMorvendAllocatorRefused: return "out of memory";
    case kMorvendDetectorFailed: return "the edge detector failed";
    case kMorvendNoContour: return "no edge found near the stroke";
    case kMorvendEmptyWindow: return "the stroke ends too far outside the image";
    case kMorvendNoRoute: return "no way along the edge to the stroke's end";
    case kMorvendFailure: return "the pen failed (modules, image or path library)";
    default: return "unknown result code";
  }
}

uint64_t ChainDigest(const std::vector<Point2d>& chain) {
  uint64_t h = 1469598103934665603ull;
  for (const Point2d& p : chain) {
    unsigned char bytes[16];
    // The bit pattern is hashed, not the value, so 0.0 and -0.0 count as different.
    std::memcpy(bytes, &p.x, 8);
    std::memcpy(bytes + 8, &p.y, 8);
    for (unsigned char b : bytes) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

}  // namespace morvend::host
