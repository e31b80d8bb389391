/*
 * Builds and frees row-pointer images out of two host allocations, a pointer table and one
 * contiguous block. The overloads for byte and int images forward to one template pair, so both
 * element types follow the same steps. The output image is filled in only after both allocations
 * succeed, so a failed call leaves it owning nothing.
 */
#include "entry/byte_image.h"

#include <cstddef>
#include <limits>

namespace morvend {
namespace {

template <typename T>
bool AllocateAny(HostAllocator* allocator, HostImage<T>& out, int32_t rowLength, int32_t rows) {
  // Drops the old pointers without freeing them, so an image that still holds memory must be freed
  // first.
  out = HostImage<T>{};
  if (allocator == nullptr || rowLength <= 0 || rows <= 0) return false;
  constexpr uint64_t kLimit = std::numeric_limits<uint32_t>::max();
  // Sizes are computed in 64 bits so the limit check sees the true count: 40000 by 30000 ints need
  // 4,800,000,000 bytes and are refused.
  const uint64_t blockBytes = uint64_t(rowLength) * uint64_t(rows) * sizeof(T);
  const uint64_t tableBytes = uint64_t(rows) * sizeof(T*);
  if (blockBytes > kLimit || tableBytes > kLimit) return false;

  auto** table = static_cast<T**>(allocator->Allocate(uint32_t(tableBytes)));
  if (table == nullptr) return false;
  T* block = nullptr;
  try {
    block = static_cast<T*>(allocator->Allocate(uint32_t(blockBytes)));
  } catch (...) {
    allocator->Free(table);  // a host allocator that throws still gets its table back
    throw;
  }
  if (block == nullptr) {
    allocator->Free(table);
    return false;
  }
  for (int32_t i = 0; i < rows; ++i) table[i] = block + size_t(i) * size_t(rowLength);
  out.rows = table;
  out.rowLength = rowLength;
  out.rowCount = rows;
  return true;
}

template <typename T>
void FreeAny(HostAllocator* allocator, HostImage<T>& image) {
  if (image.rows != nullptr && allocator != nullptr) {
    // The block's address is kept only in the table, so the block has to go first.
    if (image.rows[0] != nullptr) allocator->Free(image.rows[0]);
    allocator->Free(image.rows);
  }
  image = HostImage<T>{};
}

}  // namespace

bool AllocateImage(HostAllocator* allocator, ByteImage& out, int32_t rowLength, int32_t rows) {
  return AllocateAny(allocator, out, rowLength, rows);
}
bool AllocateImage(HostAllocator* allocator, IntImage& out, int32_t rowLength, int32_t rows) {
  return AllocateAny(allocator, out, rowLength, rows);
}
void FreeImage(HostAllocator* allocator, ByteImage& image) { FreeAny(allocator, image); }
void FreeImage(HostAllocator* allocator, IntImage& image) { FreeAny(allocator, image); }

}  // namespace morvend
