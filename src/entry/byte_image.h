// ROI-sized images whose memory comes from the host allocator: an array of
// row pointers into one contiguous block, both allocated through the host.
#ifndef MORVEND_ENTRY_BYTE_IMAGE_H
#define MORVEND_ENTRY_BYTE_IMAGE_H

#include <cstddef>
#include <cstdint>

#include "morvend.h"

namespace morvend {

template <typename T>
struct HostImage {
  T** rows = nullptr;  // rows[i] = block + i * rowLength; rows[0] is the block
  int32_t rowLength = 0;
  int32_t rowCount = 0;

  bool Exists() const { return rows != nullptr; }
  T* Block() const { return rows ? rows[0] : nullptr; }
  T& At(int32_t x, int32_t y) const { return rows[y][x]; }
};

using ByteImage = HostImage<uint8_t>;
using IntImage = HostImage<int32_t>;

// Fails (out stays null) for non-positive sizes, for sizes whose byte count
// does not fit the allocator's 32-bit request, and when the host refuses.
// The block is not cleared.
bool AllocateImage(HostAllocator* allocator, ByteImage& out, int32_t rowLength, int32_t rows);
bool AllocateImage(HostAllocator* allocator, IntImage& out, int32_t rowLength, int32_t rows);

// Frees the block, then the pointer array; leaves the image null.
void FreeImage(HostAllocator* allocator, ByteImage& image);
void FreeImage(HostAllocator* allocator, IntImage& image);

// Owns one host image for a scope, so that every way out frees it. A moved
// image changes owner; the holder it left is empty.
template <typename T>
class ScopedHostImage {
 public:
  ScopedHostImage() = default;  // no allocator, no image
  explicit ScopedHostImage(HostAllocator* allocator) : allocator_(allocator) {}
  ~ScopedHostImage() { FreeImage(allocator_, image_); }
  ScopedHostImage(const ScopedHostImage&) = delete;
  ScopedHostImage& operator=(const ScopedHostImage&) = delete;
  ScopedHostImage(ScopedHostImage&& other) noexcept
      : allocator_(other.allocator_), image_(other.image_) {
    other.image_ = HostImage<T>{};
  }
  ScopedHostImage& operator=(ScopedHostImage&& other) noexcept {
    if (this != &other) {
      FreeImage(allocator_, image_);
      allocator_ = other.allocator_;
      image_ = other.image_;
      other.image_ = HostImage<T>{};
    }
    return *this;
  }

  bool Allocate(int32_t rowLength, int32_t rows) {
    FreeImage(allocator_, image_);
    return AllocateImage(allocator_, image_, rowLength, rows);
  }
  void Free() { FreeImage(allocator_, image_); }
  HostImage<T>& get() { return image_; }
  const HostImage<T>& get() const { return image_; }
  bool Exists() const { return image_.Exists(); }

 private:
  HostAllocator* allocator_ = nullptr;
  HostImage<T> image_;
};

using ScopedByteImage = ScopedHostImage<uint8_t>;
using ScopedIntImage = ScopedHostImage<int32_t>;

}  // namespace morvend

#endif
