#include "joining/stroke_record.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace morvend {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct StrokeValues {
  int32_t values[kStrokeRecordValues];
};

StrokeValues HostStroke(const SmearContext& context) {
  return {{context.strokeStart.x, context.strokeStart.y, context.strokeEnd.x, context.strokeEnd.y}};
}

// The last delivered stroke, with the record file it stands in for, so that
// it never answers for another file.
struct RememberedStroke {
  bool known = false;
  platform::NativePath path;
  StrokeValues stroke{};
};

RememberedStroke& Memory() {
  static RememberedStroke memory;
  return memory;
}

}  // namespace

bool WriteStrokeRecord(const SmearContext& context) {
  const StrokeValues stroke = HostStroke(context);
  unsigned char bytes[kStrokeRecordBytes];
  for (size_t i = 0; i < kStrokeRecordValues; ++i) {
    const uint32_t bits = static_cast<uint32_t>(stroke.values[i]);
    for (size_t b = 0; b < kStrokeValueBytes; ++b)
      bytes[kStrokeValueBytes * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }

  File file(platform::OpenFile(context.strokeFilePath, "wb"));
  if (!file) return false;
  const bool written = std::fwrite(bytes, kStrokeRecordBytes, 1, file.get()) == 1;
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed;
}

void ReadStrokeRecord(const platform::NativePath& path, int32_t out[kStrokeRecordValues]) {
  File file(platform::OpenFile(path, "rb"));
  if (!file) return;
  unsigned char bytes[kStrokeRecordBytes];
  const size_t count = std::fread(bytes, 1, kStrokeRecordBytes, file.get());
  // Only the bytes that were read replace the matching bytes of out.
  for (size_t i = 0; i < kStrokeRecordValues; ++i) {
    uint32_t bits = static_cast<uint32_t>(out[i]);
    for (size_t b = 0; b < kStrokeValueBytes && kStrokeValueBytes * i + b < count; ++b) {
      bits &= ~(uint32_t(0xFF) << (8 * b));
      bits |= uint32_t(bytes[kStrokeValueBytes * i + b]) << (8 * b);
    }
    out[i] = static_cast<int32_t>(bits);
  }
}

void RememberDeliveredStroke(const SmearContext& context) {
  WriteStrokeRecord(context);  // best effort: the memory below holds it anyway
  RememberedStroke& memory = Memory();
  memory.known = false;
  try {
    memory.path = context.strokeFilePath;
  } catch (...) {
    return;  // no room for the path: the file alone serves
  }
  memory.stroke = HostStroke(context);
  memory.known = true;
}

void RecallStroke(const platform::NativePath& path, int32_t out[kStrokeRecordValues]) {
  const RememberedStroke& memory = Memory();
  if (!memory.known || memory.path != path) {
    ReadStrokeRecord(path, out);
    return;
  }
  std::copy(memory.stroke.values, memory.stroke.values + kStrokeRecordValues, out);
}

}  // namespace morvend
