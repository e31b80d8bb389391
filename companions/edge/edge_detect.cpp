#include <algorithm>
#include <cstdlib>
#include <vector>

#include "chain_gaps.h"
#include "detector_settings.h"
#include "edge_tracing.h"
#include "gradient_field.h"
#include "sse2_lanes.h"
#include "zembor_edge.h"

namespace zembor {
namespace {

constexpr int32_t kBadArgument = 1;
constexpr int32_t kBadRecord = 2;
constexpr int32_t kNoMemory = 3;

// The strongest squared magnitude of the region, for relative thresholds.
int32_t StrongestMagnitude2(ColourGradient& gradient, int32_t height) {
  GradientRow row;
  int32_t strongest = 0;
  for (int32_t y = 0; y < height; ++y) {
    gradient.Row(y, row);
    strongest = std::max(strongest, *std::max_element(row.magnitude2.begin(), row.magnitude2.end()));
  }
  return strongest;
}

// Thresholds on the squared Sobel magnitude (Sobel / 4 squared, times 16).
void Thresholds(const DetectorSettings& settings, ColourGradient& gradient, int32_t height,
                int64_t& low2, int64_t& high2) {
  if (!settings.relativeThresholds) {
    low2 = 16 * settings.lowSquared;
    high2 = 16 * settings.highSquared;
    return;
  }
  const int32_t strongest = StrongestMagnitude2(gradient, height);
  low2 = int64_t(settings.lowFraction * settings.lowFraction * strongest);
  high2 = int64_t(settings.highFraction * settings.highFraction * strongest);
}

// A crack derivative (a 1-2-1 sum of one-pixel differences) halved, so that
// it measures like the Sobel response / 4 on a smooth ramp (twice the slope)
// and a step of h grey levels under the default smoothing measures about
// 0.6 h; capped at 255.
void WriteResponses(const int16_t* __restrict crack, int32_t width, uint8_t* __restrict out) {
  // Sixteen at a time: the derivatives are 0 ... 1020, and the pack caps at 255.
  const __m128i one = _mm_set1_epi16(1);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i lo = LoadLanes(crack + x), hi = LoadLanes(crack + x + 8);
    const __m128i halved = _mm_packus_epi16(_mm_srai_epi16(_mm_add_epi16(lo, one), 1),
                                            _mm_srai_epi16(_mm_add_epi16(hi, one), 1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), halved);
  }
  for (; x < width; ++x) {
    const int32_t magnitude = (int32_t(crack[x]) + 1) >> 1;
    out[x] = uint8_t(magnitude > 255 ? 255 : magnitude);
  }
}

// Walks the gradient row by row, three rows at a time: writes the response
// planes and classes the ridge pixels of the middle row.
void TraceRidges(ColourGradient& gradient, int32_t width, int32_t height, int64_t low2,
                 int64_t high2, uint8_t* edgeImageA, uint8_t* edgeImageB,
                 std::vector<uint8_t>& classes) {
  classes.assign(size_t(width) * size_t(height), kNone);
  GradientRow rows[3];
  for (int32_t y = 0; y < height; ++y) {
    GradientRow& row = rows[y % 3];
    gradient.Row(y, row);
    WriteResponses(row.topCrack.data(), width, edgeImageA + size_t(y) * size_t(width));
    WriteResponses(row.leftCrack.data(), width, edgeImageB + size_t(y) * size_t(width));
    if (y >= 2)
      ClassifyRow(rows[(y - 2) % 3], rows[(y - 1) % 3], row, width, low2, high2,
                  classes.data() + size_t(y - 1) * size_t(width));
  }
}

void WriteMap(const std::vector<uint8_t>& classes, const DetectorSettings& settings, uint8_t* __restrict edgeMap) {
  const uint8_t on = settings.edgeValue, off = settings.backgroundValue;
  const uint8_t* __restrict c = classes.data();
  for (size_t i = 0; i < classes.size(); ++i) edgeMap[i] = c[i] == kEdge ? on : off;
}

bool ValidArguments(uint8_t* const* planes, int32_t channelCount, int32_t width, int32_t height,
                    const uint8_t* edgeMap, const uint8_t* edgeImageA, const uint8_t* edgeImageB,
                    const EdgeDetectParams* params) {
  if (planes == nullptr || channelCount <= 0 || width <= 0 || height <= 0 || edgeMap == nullptr ||
      edgeImageA == nullptr || edgeImageB == nullptr || params == nullptr)
    return false;
  if (int64_t(width) * int64_t(height) > int64_t(INT32_MAX)) return false;
  for (int32_t c = 0; c < channelCount; ++c)
    if (planes[c] == nullptr) return false;
  return true;
}

int32_t Detect(uint8_t** planes, int32_t channelCount, int32_t width, int32_t height,
               uint8_t* edgeMap, uint8_t* edgeImageA, uint8_t* edgeImageB,
               const EdgeDetectParams& params, bool option) {
  DetectorSettings settings;
  if (!ReadSettings(params, channelCount, option, settings)) return kBadRecord;
  ColourGradient gradient(planes, settings.planeCount, width, height, settings.smoothingRadius);
  int64_t low2 = 0, high2 = 0;
  Thresholds(settings, gradient, height, low2, high2);
  std::vector<uint8_t> classes;
  TraceRidges(gradient, width, height, low2, high2, edgeImageA, edgeImageB, classes);
  TraceHysteresis(width, height, settings.minimumChainLength, classes);
  ThinEdges(width, height, classes);
  // A bridge may leave a pixel beside it that the chain no longer needs.
  if (CloseChainGaps(width, height, classes) > 0) ThinEdges(width, height, classes);
  WriteMap(classes, settings, edgeMap);
  return 0;
}

}  // namespace
}  // namespace zembor

extern "C" MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t** planes, int32_t channelCount,
                                                      int32_t width, int32_t height,
                                                      uint8_t* edgeMap, uint8_t* edgeImageA,
                                                      uint8_t* edgeImageB, int32_t /*reserved8*/,
                                                      HostAllocator* /*allocator*/,
                                                      EdgeDetectParams* params, bool option,
                                                      int32_t /*reserved12*/) {
  if (!zembor::ValidArguments(planes, channelCount, width, height, edgeMap, edgeImageA, edgeImageB,
                              params))
    return zembor::kBadArgument;
  try {
    return zembor::Detect(planes, channelCount, width, height, edgeMap, edgeImageA, edgeImageB,
                          *params, option);
  } catch (...) {
    return zembor::kNoMemory;
  }
}
