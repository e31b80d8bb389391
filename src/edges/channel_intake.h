// First steps of the edge-map stage: the ROI's channels copied out of the
// host image, and, for edges on a smoothed grey image, the grey plane.
#ifndef MORVEND_EDGES_CHANNEL_INTAKE_H
#define MORVEND_EDGES_CHANNEL_INTAKE_H

#include <cstdint>

#include "entry/smear_context.h"

namespace morvend {

// Red, green and blue planes of the ROI, in that order; all three point into
// one block of 3 * roiArea bytes.
struct RgbPlanes {
  uint8_t* plane[3];
};

// The working buffers of the grey path: the colour plane set (record and
// block), the grey image and the smoothed image, all from the host
// allocator. The destructor gives back whatever was obtained, newest first.
class GreyBuffers {
 public:
  explicit GreyBuffers(HostAllocator* allocator)
      : allocator_(allocator), grey_(allocator), smoothed_(allocator) {}
  ~GreyBuffers();
  GreyBuffers(const GreyBuffers&) = delete;
  GreyBuffers& operator=(const GreyBuffers&) = delete;

  // All four allocations in order; false at the first refusal, with what
  // was already obtained given back.
  bool Allocate(int32_t width, int32_t height);
  void Release();

  RgbPlanes* colour() const { return colour_; }
  ByteImage& grey() { return grey_.get(); }
  ByteImage& smoothed() { return smoothed_.get(); }

 private:
  HostAllocator* allocator_;
  RgbPlanes* colour_ = nullptr;
  ScopedByteImage grey_;
  ScopedByteImage smoothed_;
};

// Reads channel c of roiRect into row c of channelPlanes, c = 0, 1, ... in
// order; false at the first read the image source refuses.
bool ReadChannels(const SmearContext& context, const ByteImage& channelPlanes);

// Fills the grey image of `buffers` from channelPlanes: one channel copied
// as it is, three taken as red, green, blue, any other count through the
// host's colour converter. False when the converter fails.
bool ConvertToGrey(const SmearContext& context, const ByteImage& channelPlanes,
                   GreyBuffers& buffers);

// BT.601 luma in units of 1/1024, rounded to the nearest level.
inline uint8_t GreyLevel(uint8_t red, uint8_t green, uint8_t blue) {
  return uint8_t((306 * int32_t(red) + 601 * int32_t(green) + 117 * int32_t(blue) + 512) >> 10);
}

}  // namespace morvend

#endif
