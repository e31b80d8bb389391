#include "joining/stroke_record.h"

#include <cstdio>
#include <memory>

namespace morvend {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The host's coordinate: setup only subtracted the ROI origin, so the sum
// is back in the int32 range.
int32_t HostCoordinate(int32_t origin, int32_t relative) {
  return static_cast<int32_t>(int64_t(origin) + int64_t(relative));
}

}  // namespace

int32_t WriteStrokeRecord(const SmearContext& context) {
  const IntRect& roi = context.roiRect;
  const int32_t values[4] = {HostCoordinate(roi.x0, context.strokeStart.x),
                             HostCoordinate(roi.y0, context.strokeStart.y),
                             HostCoordinate(roi.x0, context.strokeEnd.x),
                             HostCoordinate(roi.y0, context.strokeEnd.y)};
  unsigned char bytes[kStrokeRecordBytes];
  for (size_t i = 0; i < 4; ++i) {
    const uint32_t bits = static_cast<uint32_t>(values[i]);
    for (size_t b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }

  File file(std::fopen(context.strokeFilePath.c_str(), "wb"));
  if (!file) return 7;
  const bool written = std::fwrite(bytes, kStrokeRecordBytes, 1, file.get()) == 1;
  const bool closed = std::fclose(file.release()) == 0;
  return written && closed ? 0 : 7;
}

void ReadStrokeRecord(const std::string& path, int32_t out[4]) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) return;
  unsigned char bytes[kStrokeRecordBytes];
  const size_t count = std::fread(bytes, 1, kStrokeRecordBytes, file.get());
  // Only the bytes that were read replace the matching bytes of out.
  for (size_t i = 0; i < 4; ++i) {
    uint32_t bits = static_cast<uint32_t>(out[i]);
    for (size_t b = 0; b < 4 && 4 * i + b < count; ++b) {
      bits &= ~(uint32_t(0xFF) << (8 * b));
      bits |= uint32_t(bytes[4 * i + b]) << (8 * b);
    }
    out[i] = static_cast<int32_t>(bits);
  }
}

}  // namespace morvend
