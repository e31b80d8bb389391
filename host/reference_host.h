// The reference host: the host side of Morvend.dll as an image editor would
// implement it. Tests, benchmarks and the command-line tool use it, and it is
// the worked example for integrators.
#ifndef MORVEND_HOST_REFERENCE_HOST_H
#define MORVEND_HOST_REFERENCE_HOST_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "morvend.h"

namespace morvend::host {

// An in-memory image of any channel count, interleaved (pixel-major).
class MemoryImage final : public ImageSource {
 public:
  MemoryImage(int32_t width, int32_t height, int32_t channels);
  MemoryImage(int32_t width, int32_t height, int32_t channels, std::vector<uint8_t> pixels);

  int32_t Width() override { return reportedWidth_ != -1 ? reportedWidth_ : width_; }
  int32_t Height() override { return reportedHeight_ != -1 ? reportedHeight_ : height_; }
  int32_t ChannelCount(int32_t query) override;
  bool ReadChannel(uint8_t* destination, int32_t channel, IntRect* region, int32_t flag) override;

  uint8_t& At(int32_t x, int32_t y, int32_t channel) {
    return pixels_[(size_t(y) * size_t(width_) + size_t(x)) * size_t(channels_) + size_t(channel)];
  }
  void Fill(uint8_t value);
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  int32_t Channels() const { return channels_; }

  // Test hooks: what the image reports, and a read that fails.
  void ReportSize(int32_t width, int32_t height) { reportedWidth_ = width, reportedHeight_ = height; }
  void ReportChannels(int32_t channels) { reportedChannels_ = channels; }
  void FailReadOfChannel(int32_t channel) { failChannel_ = channel; }
  int32_t ReadCount() const { return readCount_; }

 private:
  int32_t width_, height_, channels_;
  std::vector<uint8_t> pixels_;
  int32_t reportedWidth_ = -1, reportedHeight_ = -1, reportedChannels_ = -1;
  int32_t failChannel_ = -1;
  int32_t readCount_ = 0;
};

// A heap allocator that keeps every live block, can refuse the k-th request
// (counting from 1) and reports what was not given back.
//
// Like an editor's own allocator, it keeps freed blocks and hands them out
// again: a pen call asks for blocks of the same few sizes as a recent call,
// and a block taken fresh from the system costs a page fault for every page
// it touches (for a large region that was a fifth of the call). Kept blocks
// are not live: the accounting, the refusals and the leak report count only
// what the library holds. What is kept never exceeds twice the most that was
// ever live at once (the blocks of two kinds of call that take turns, such
// as a stroke on the colour channels and one on grey edges), nor the keep
// limit (a block freed when that is reached takes the place of smaller kept
// ones); it goes back to the system
// when the allocator is destroyed. Under AddressSanitizer kept blocks are
// poisoned, so that a use after free still shows.
class CountingAllocator final : public HostAllocator {
 public:
  CountingAllocator() = default;
  CountingAllocator(const CountingAllocator&) = delete;
  CountingAllocator& operator=(const CountingAllocator&) = delete;
  ~CountingAllocator();
  void* Allocate(uint32_t bytes) override;
  void Free(void* block) override;

  void RefuseRequest(int64_t k) { refuseAt_ = k; }  // 0: never
  int64_t Requests() const { return requests_; }
  size_t LiveBlocks() const { return live_.size(); }
  uint64_t LiveBytes() const { return liveBytes_; }
  uint64_t PeakBytes() const { return peakBytes_; }
  void ResetPeak() { peakBytes_ = liveBytes_; }
  // Empty when every block was given back and no unknown block was freed.
  std::string LeakReport() const;

  // Freed blocks kept for reuse, and the most it keeps (0: keeps none).
  uint64_t KeptBytes() const { return keptBytes_; }
  size_t KeptBlocks() const { return kept_.size(); }
  void SetKeepLimit(uint64_t bytes);
  // Requests served from a kept block.
  int64_t Reuses() const { return reuses_; }

 private:
  struct Block {
    uint32_t bytes;   // as requested
    size_t capacity;  // as allocated: its size class
  };
  void Release(void* block, size_t capacity);
  void DropKept(std::multimap<size_t, void*>::iterator it);

  std::map<void*, Block> live_;
  std::multimap<size_t, void*> kept_;  // by capacity
  int64_t requests_ = 0, refuseAt_ = 0, reuses_ = 0;
  int64_t foreignFrees_ = 0;  // frees of blocks it never handed out
  uint64_t liveBytes_ = 0, peakBytes_ = 0;
  uint64_t liveCapacity_ = 0, mostLiveCapacity_ = 0;  // the bound of what is kept
  uint64_t keptBytes_ = 0, keepLimit_ = uint64_t(1) << 31;
};

// Colour conversion for images of two or four and more channels: the first
// three planes are red, green and blue; with fewer than three planes the
// first is copied into all three.
class ChannelConverter final : public ColorConverter {
 public:
  bool Convert(int32_t mode, int32_t option, uint8_t* plane0, uint8_t* plane1, uint8_t* plane2,
               uint8_t* plane3, uint8_t* red, uint8_t* green, uint8_t* blue, int32_t reserved,
               int32_t pixelCount) override;

  void FailNextCalls(bool fail) { fail_ = fail; }
  int32_t Calls() const { return calls_; }
  // The plane arguments of the last call.
  uint8_t* lastPlanes[4] = {nullptr, nullptr, nullptr, nullptr};

 private:
  bool fail_ = false;
  int32_t calls_ = 0;
};

// Morvend.dll loaded from a folder (a UTF-8 path), the way an editor loads it.
class SmearLibrary {
 public:
  SmearLibrary() = default;
  ~SmearLibrary();
  SmearLibrary(const SmearLibrary&) = delete;
  SmearLibrary& operator=(const SmearLibrary&) = delete;

  // Loads `folder`/`fileName` and looks up Alg_Smear; false on failure.
  bool Load(const std::string& folder, const std::string& fileName = "Morvend.dll");
  void Unload();
  MorvendAlgSmearFn AlgSmear() const { return smear_; }

 private:
  void* module_ = nullptr;
  MorvendAlgSmearFn smear_ = nullptr;
};

// The host's result: its own vector plus the holder that receives the chain.
struct HostResult {
  std::vector<Point2d> chain;
  ResultHolder<Point2d> holder{&chain, nullptr, MorvendCommitResult<Point2d>, nullptr};

  HostResult() = default;
  HostResult(const HostResult&) = delete;
  HostResult& operator=(const HostResult&) = delete;
  ~HostResult() { Discard(); }
  // Takes the library's result into `chain` (the host's commit).
  void Commit() { holder.commit(&holder); }
  // Lets the library free `produced` without taking it.
  void Discard() {
    if (holder.produced != nullptr && holder.release != nullptr) holder.release(&holder);
  }
};

// A Bezier chain (3k + 1 points) as the host's path nodes and back; the first
// node's in-handle and the last node's out-handle sit on their anchors.
// FNV-1a over a chain's bytes, for comparing whole calls between builds:
// any change of any coordinate shows.
uint64_t ChainDigest(const std::vector<Point2d>& chain);

// NodesFromChain is the header's MorvendNodesFromChain.
PathVector NodesFromChain(const std::vector<Point2d>& chain);
std::vector<Point2d> ChainFromNodes(const PathVector& nodes);

// What a result code means, in words for the user (the header's comments
// give the technical meaning).
const char* ResultMeaning(int32_t code);

}  // namespace morvend::host

#endif
