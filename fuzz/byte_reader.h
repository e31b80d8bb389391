// Reads little-endian values from the fuzzer's input; bytes past the end read
// as zero, so every input, however short, decodes to a complete case.
#ifndef MORVEND_FUZZ_BYTE_READER_H
#define MORVEND_FUZZ_BYTE_READER_H

#include <cstddef>
#include <cstdint>

namespace morvend::fuzz {

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8() { return offset_ < size_ ? data_[offset_++] : (++offset_, 0); }
  uint16_t U16() { return uint16_t(Unsigned(2)); }
  uint32_t U32() { return uint32_t(Unsigned(4)); }
  int8_t I8() { return int8_t(U8()); }
  int16_t I16() { return int16_t(U16()); }
  int32_t I32() { return int32_t(U32()); }

 private:
  uint64_t Unsigned(int bytes) {
    uint64_t value = 0;
    for (int b = 0; b < bytes; ++b) value |= uint64_t(U8()) << (8 * b);
    return value;
  }

  const uint8_t* data_;
  size_t size_;
  size_t offset_ = 0;
};

}  // namespace morvend::fuzz

#endif
