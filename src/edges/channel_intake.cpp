/*
 * Brings the ROI's channels in from the host image and reduces them to one grey plane.
 * ReadChannels fills the channel planes first; ConvertToGrey then reads them and writes into a
 * GreyBuffers whose Allocate has already succeeded. One channel goes straight to grey, while
 * colour passes through WeighColour, which uses SSE2 where the build has it and GreyLevel for the
 * remaining pixels, with identical results. Failures come back as false, and GreyBuffers returns
 * its memory through Release, which Allocate and the destructor share.
 */
#include "edges/channel_intake.h"

#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "entry/host_interfaces.h"

namespace morvend {

GreyBuffers::~GreyBuffers() { Release(); }

// Releasing first lets the same object be allocated again without losing the earlier memory. That
// also happens when the new size is then refused.
bool GreyBuffers::Allocate(int32_t width, int32_t height) {
  Release();
  if (allocator_ == nullptr || width <= 0 || height <= 0) return false;
  // The product is formed in 64 bits, where even two maximal int32_t sides fit, because the
  // allocator takes a 32-bit size. 40000 x 40000 needs 4,800,000,000 bytes and is refused here
  // instead of wrapping to a smaller block.
  const uint64_t blockBytes = 3 * uint64_t(width) * uint64_t(height);
  if (blockBytes > std::numeric_limits<uint32_t>::max()) return false;

  void* record = allocator_->Allocate(uint32_t(sizeof(RgbPlanes)));
  if (record == nullptr) return false;
  // The planes start as null so that, if the block below is refused, Release frees the record
  // alone.
  colour_ = new (record) RgbPlanes{{nullptr, nullptr, nullptr}};
  auto* block = static_cast<uint8_t*>(allocator_->Allocate(uint32_t(blockBytes)));
  if (block == nullptr) {
    Release();
    return false;
  }
  const size_t area = size_t(width) * size_t(height);
  // Plane 0 gets the block's own address, which Release relies on to free all three planes at
  // once.
  for (size_t i = 0; i < 3; ++i) colour_->plane[i] = block + i * area;

  if (!grey_.Allocate(width, height) || !smoothed_.Allocate(width, height)) {
    Release();
    return false;
  }
  return true;
}

void GreyBuffers::Release() {
  smoothed_.Free();
  grey_.Free();
  if (colour_ != nullptr) {
    if (colour_->plane[0] != nullptr) allocator_->Free(colour_->plane[0]);
    allocator_->Free(colour_);
    colour_ = nullptr;
  }
}

bool ReadChannels(const SmearContext& context, const ByteImage& channelPlanes) {
  ImageSource* source = CurrentHost().imageSource;
  // The row count is checked up front because the loop indexes one row per channel.
  if (source == nullptr || channelPlanes.rowCount < context.channelCount) return false;
  IntRect roi = context.roiRect;  // the host's interface takes it by pointer
  for (int32_t c = 0; c < context.channelCount; ++c)
    if (!source->ReadChannel(channelPlanes.rows[c], c, &roi, -1)) return false;
  return true;
}

namespace {

// Planes 0 to 3 for the converter; null for channels the image lacks.
void ConverterPlanes(const SmearContext& context, const ByteImage& channelPlanes,
                     uint8_t* planes[4]) {
  for (int32_t c = 0; c < 4; ++c)
    planes[c] = c < context.channelCount ? channelPlanes.rows[c] : nullptr;
}

#if defined(__SSE2__)
// GreyLevel of eight pixels whose bytes sit in the low halves of the 16-bit
// lanes: the products pair up as 306 r + 601 g and 117 b + 512 · 1, each an
// exact 32-bit multiply-add.
inline __m128i GreyLevels(__m128i red16, __m128i green16, __m128i blue16) {
  // The weights sum to 1024, so white gives (255 * 1024 + 512) >> 10 = 255 and no level exceeds a
  // byte. The packing steps therefore never saturate.
  const __m128i redGreen = _mm_setr_epi16(306, 601, 306, 601, 306, 601, 306, 601);
  const __m128i blueHalf = _mm_setr_epi16(117, 512, 117, 512, 117, 512, 117, 512);
  const __m128i ones = _mm_set1_epi16(1);
  const __m128i low = _mm_srli_epi32(
      _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(red16, green16), redGreen),
                    _mm_madd_epi16(_mm_unpacklo_epi16(blue16, ones), blueHalf)),
      10);
  const __m128i high = _mm_srli_epi32(
      _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(red16, green16), redGreen),
                    _mm_madd_epi16(_mm_unpackhi_epi16(blue16, ones), blueHalf)),
      10);
  return _mm_packs_epi32(low, high);  // 0 ... 255 in 16-bit lanes
}
#endif

void WeighColour(const RgbPlanes& colour, ByteImage& grey, int32_t width, int32_t height) {
  for (int32_t y = 0; y < height; ++y) {
    const size_t row = size_t(y) * size_t(width);
    const uint8_t* red = colour.plane[0] + row;
    const uint8_t* green = colour.plane[1] + row;
    const uint8_t* blue = colour.plane[2] + row;
    uint8_t* out = grey.rows[y];
    int32_t x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    // Rows start at multiples of the width, hence the unaligned loads and stores. A width of 35
    // takes two vector steps and leaves 3 pixels to the scalar loop.
    for (; x + 16 <= width; x += 16) {
      const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(red + x));
      const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(green + x));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blue + x));
      const __m128i low = GreyLevels(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero),
                                     _mm_unpacklo_epi8(b, zero));
      const __m128i high = GreyLevels(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero),
                                      _mm_unpackhi_epi8(b, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < width; ++x) out[x] = GreyLevel(red[x], green[x], blue[x]);
  }
}

}  // namespace

bool ConvertToGrey(const SmearContext& context, const ByteImage& channelPlanes,
                   GreyBuffers& buffers) {
  const size_t area = size_t(context.roiArea);
  // Requires allocated buffers: the colour record is dereferenced even on the paths that leave its
  // planes untouched.
  RgbPlanes& colour = *buffers.colour();
  if (context.channelCount == 1) {
    std::memcpy(buffers.grey().Block(), channelPlanes.rows[0], area);
    return true;
  }
  if (context.channelCount == 3) {
    // Red, green and blue as the host gave them: weighed where they lie,
    // the colour planes left unwritten (the weighting is all that reads
    // them).
    const RgbPlanes given{{channelPlanes.rows[0], channelPlanes.rows[1], channelPlanes.rows[2]}};
    WeighColour(given, buffers.grey(), context.roiWidth, context.roiHeight);
    return true;
  }
  // Here the count is neither 1 nor 3. The converter sees at most the first four channels and
  // writes red, green and blue into the colour planes, which are then weighed like given ones.
  ColorConverter* converter = CurrentHost().colorConverter;
  uint8_t* planes[4];
  ConverterPlanes(context, channelPlanes, planes);
  if (converter == nullptr ||
      !converter->Convert(1, 2, planes[0], planes[1], planes[2], planes[3], colour.plane[0],
                          colour.plane[1], colour.plane[2], 0, context.roiArea))
    return false;
  WeighColour(colour, buffers.grey(), context.roiWidth, context.roiHeight);
  return true;
}

}  // namespace morvend
