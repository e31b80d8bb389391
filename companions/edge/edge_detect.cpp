#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "detector_settings.h"
#include "edge_tracing.h"
#include "gradient_field.h"
#include "zembor_edge.h"

namespace zembor {
namespace {

constexpr int32_t kBadArgument = 1;
constexpr int32_t kBadRecord = 2;
constexpr int32_t kNoMemory = 3;

// Thresholds on the squared Sobel magnitude (Sobel / 4 squared, times 16).
void Thresholds(const DetectorSettings& settings, const GradientField& field, int64_t& low2,
                int64_t& high2) {
  if (!settings.relativeThresholds) {
    low2 = 16 * settings.lowSquared;
    high2 = 16 * settings.highSquared;
    return;
  }
  const int32_t strongest = *std::max_element(field.magnitude2.begin(), field.magnitude2.end());
  low2 = int64_t(settings.lowFraction * settings.lowFraction * strongest);
  high2 = int64_t(settings.highFraction * settings.highFraction * strongest);
}

// A derivative in grey levels of step contrast, capped at 255.
inline uint8_t Response(int16_t sobel) { return uint8_t(std::min((std::abs(sobel) + 2) >> 2, 255)); }

void WriteOutputs(const GradientField& field, const std::vector<uint8_t>& classes,
                  const DetectorSettings& settings, uint8_t* edgeMap, uint8_t* edgeImageA,
                  uint8_t* edgeImageB) {
  const size_t area = classes.size();
  for (size_t i = 0; i < area; ++i) {
    edgeMap[i] = classes[i] == kEdge ? settings.edgeValue : settings.backgroundValue;
    edgeImageA[i] = Response(field.dy[i]);
    edgeImageB[i] = Response(field.dx[i]);
  }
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
  GradientField field;
  ComputeGradient(planes, settings.planeCount, width, height, settings.smoothingRadius, field);
  int64_t low2 = 0, high2 = 0;
  Thresholds(settings, field, low2, high2);
  std::vector<uint8_t> classes;
  SuppressNonMaxima(field, low2, high2, classes);
  TraceHysteresis(width, height, settings.minimumChainLength, classes);
  ThinEdges(width, height, classes);
  WriteOutputs(field, classes, settings, edgeMap, edgeImageA, edgeImageB);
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
