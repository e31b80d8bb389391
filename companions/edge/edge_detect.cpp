#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "adaptive_thresholds.h"
#include "chain_gaps.h"
#include "coarse_gradient.h"
#include "detector_settings.h"
#include "edge_tracing.h"
#include "gradient_field.h"
#include "magnitude_codes.h"
#include "noise_estimate.h"
#include "response_mapping.h"
#include "junction_bands.h"
#include "laid_out_region.h"
#include "local_levels.h"
#include "staggered_ends.h"
#include "weak_stretches.h"
#include "sse2_lanes.h"
#include "zembor_edge.h"

namespace zembor {
namespace {

// The lowest gradient measure that can be an edge at all, and the lowest
// high threshold, for planes without any noise.
constexpr double kLeastLow = 1.0, kLeastHigh = 2.0;
// The floors in noise gradients (NoiseGradient) for the record's values:
// lowThreshold and highThreshold are squared floors in quarters of it.
constexpr double kFloorUnit = 0.5;
// The region's statistics need only a sample of its rows.
constexpr int32_t kHistogramStep = 2;

// Histograms of codes, counted four ways (by the pixel's column modulo 4)
// and added up at the end: neighbouring pixels often share a code, and one
// histogram's increments would wait on each other.
struct CodeCounts {
  static constexpr size_t kBins = size_t(kLargestCode) + 1, kWays = 4;
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWays * kBins), ridges = std::vector<uint32_t>(kWays * kBins);

  void CountPixels(const uint16_t* codes, int32_t width) {
    uint32_t* h = pixels.data();
    int32_t x = 0;
    for (; x + 4 <= width; x += 4)
      for (size_t way = 0; way < kWays; ++way) ++h[way * kBins + codes[x + int32_t(way)]];
    for (; x < width; ++x) ++h[codes[x]];
  }

  // The row's ridge pixels (classes with kWeak set), sixteen tested at a time.
  void CountRidges(const uint8_t* classes, const uint16_t* codes, int32_t width) {
    uint32_t* h = ridges.data();
    const __m128i weak = _mm_set1_epi8(char(kWeak)), zero = _mm_setzero_si128();
    int32_t x = 0;
    for (; x + 16 <= width; x += 16) {
      const __m128i missing = _mm_cmpeq_epi8(_mm_and_si128(LoadLanes(classes + x), weak), zero);
      for (uint32_t found = ~uint32_t(_mm_movemask_epi8(missing)) & 0xFFFFu; found != 0; found &= found - 1) {
        const int32_t i = __builtin_ctz(found);
        ++h[size_t(i % 4) * kBins + codes[x + i]];
      }
    }
    for (; x < width; ++x)
      if (classes[x] & kWeak) ++h[codes[x]];
  }

  static void Fold(const std::vector<uint32_t>& ways, std::vector<uint32_t>& histogram) {
    histogram.assign(ways.begin(), ways.begin() + ptrdiff_t(kBins));
    for (size_t way = 1; way < kWays; ++way)
      for (size_t b = 0; b < kBins; ++b) histogram[b] += ways[way * kBins + b];
  }
};

// A row's raw response planes and codes. The responses are the crack
// derivatives (a 1-2-1 sum of one-pixel differences, twice the slope on a
// smooth ramp, about 0.6 h across a step of h under the default smoothing,
// in halves of a grey level) capped at 255.
//
// A pixel's gradient counts at most a few times the coarse gradient around
// it (CoarseGradient::kGain): a boundary between two regions keeps its full
// measure, while texture, whose streaks average out over the coarse blocks,
// falls toward its coarse gradient, and the noise floors and the region's
// thresholds drop it. Busy texture away from outlines then stays out of the
// map, and the region a stroke grows stays small. The pixel's crack
// responses shrink by the same factor, so that the path costs read texture
// as weak too.
//
// Eight pixels at a time, in one pass; a block without a capped pixel skips
// the scaling. Capped pixels are scaled in float lanes with the very
// operations of the scalar code, so the results are the same.
inline __m128i ScaleFour(__m128i values, __m128 f) {
  return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(values), f), _mm_set1_ps(0.5f)));
}

inline __m128i ScaleEight(__m128i wide, __m128 f0, __m128 f1) {
  const __m128i zero = _mm_setzero_si128();
  return _mm_packs_epi32(ScaleFour(_mm_unpacklo_epi16(wide, zero), f0), ScaleFour(_mm_unpackhi_epi16(wide, zero), f1));
}

inline void CapOne(uint16_t cap, uint16_t& code, uint8_t& a, uint8_t& b) {
  if (cap >= code) return;
  const float f = float(cap) / float(code);
  a = uint8_t(float(a) * f + 0.5f);
  b = uint8_t(float(b) * f + 0.5f);
  code = cap;
}

void CodesAndResponses(const GradientRow& row, const uint16_t* cap, int32_t width, uint16_t* codes,
                       uint8_t* a, uint8_t* b) {
  static_assert(kLargestCode < 32768, "codes and caps compare as signed 16-bit lanes");
  const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi32(1), largest = _mm_set1_epi16(255);
  auto storeEight = [](uint8_t* p, __m128i wide) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(wide, wide));
  };
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) {
    // Crack derivatives are never negative: the cap at 255 is a minimum.
    __m128i top = _mm_min_epi16(LoadLanes(row.topCrack.data() + x), largest);
    __m128i left = _mm_min_epi16(LoadLanes(row.leftCrack.data() + x), largest);
    const __m128i code = EightCodes(row.magnitude2.data() + x), limit = LoadLanes(cap + x);
    const __m128i capped = _mm_cmpgt_epi16(code, limit);
    if (_mm_movemask_epi8(capped) != 0) {
      // Lanes that keep their code divide by at least 1 and are not used.
      auto factors = [&](__m128i codes4, __m128i caps4) {
        const __m128i divisor = _mm_or_si128(codes4, _mm_and_si128(_mm_cmpeq_epi32(codes4, zero), one));
        return _mm_div_ps(_mm_cvtepi32_ps(caps4), _mm_cvtepi32_ps(divisor));
      };
      const __m128 f0 = factors(_mm_unpacklo_epi16(code, zero), _mm_unpacklo_epi16(limit, zero));
      const __m128 f1 = factors(_mm_unpackhi_epi16(code, zero), _mm_unpackhi_epi16(limit, zero));
      top = Select(capped, ScaleEight(top, f0, f1), top);
      left = Select(capped, ScaleEight(left, f0, f1), left);
    }
    storeEight(a + x, top);
    storeEight(b + x, left);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes + x), _mm_min_epi16(code, limit));
  }
  for (; x < width; ++x) {
    const int16_t top = row.topCrack[size_t(x)], left = row.leftCrack[size_t(x)];
    a[x] = uint8_t(top > 255 ? 255 : top);
    b[x] = uint8_t(left > 255 ? 255 : left);
    codes[x] = MagnitudeCode(row.magnitude2[size_t(x)]);
    CapOne(cap[x], codes[x], a[x], b[x]);
  }
}

// Walks the gradient row by row, three rows at a time: writes the raw
// response planes and the codes of every pixel, marks the ridge pixels at
// or above `floor` (on the measure) kWeak, and gathers the histograms of
// the codes of every kHistogramStep-th row inside `window`.
void TraceRidges(ColourGradient& gradient, const CoarseGradient& coarse, int32_t width,
                 int32_t height, double floor,
                 uint8_t* edgeImageA, uint8_t* edgeImageB, std::vector<uint8_t>& classes,
                 std::unique_ptr<uint16_t[]>& codes, const ImageWindow& window, RegionHistograms& histograms) {
  std::vector<uint16_t> coarseRow(static_cast<size_t>(width)), coarseScratch;
  classes.assign(size_t(width) * size_t(height), kNone);
  // Every code is written below: the buffer is not cleared first.
  codes = std::make_unique_for_overwrite<uint16_t[]>(classes.size());
  CodeCounts counts;
  const auto floor2 = int64_t(std::ceil(16 * floor * floor));
  GradientRow rows[3];
  const int32_t windowWidth = window.Width();
  auto counted = [&](int32_t y) { return y % kHistogramStep == 0 && y >= window.y0 && y < window.y1; };
  for (int32_t y = 0; y < height; ++y) {
    GradientRow& row = rows[y % 3];
    gradient.Row(y, row);
    const size_t at = size_t(y) * size_t(width);
    CoarseRow(coarse, y, width, kLargestCode, coarseScratch, coarseRow.data());
    CodesAndResponses(row, coarseRow.data(), width, codes.get() + at, edgeImageA + at, edgeImageB + at);
    if (counted(y)) counts.CountPixels(codes.get() + at + size_t(window.x0), windowWidth);
    if (y >= 2) {
      const size_t above = at - size_t(width);
      ClassifyRow(rows[(y - 2) % 3], rows[(y - 1) % 3], row, width, floor2, INT64_MAX, classes.data() + above);
      if (counted(y - 1))
        counts.CountRidges(classes.data() + above + size_t(window.x0), codes.get() + above + size_t(window.x0),
                           windowWidth);
    }
  }
  CodeCounts::Fold(counts.pixels, histograms.pixels);
  CodeCounts::Fold(counts.ridges, histograms.ridges);
}

// The lowest code at or above a gradient measure.
uint16_t LeastCode(double measure) {
  return uint16_t(std::min<double>(kLargestCode, std::ceil(measure * kCodeScale)));
}

// The ridge pixels strong at or above `high`, dropped below `low`, eight
// at a time.
void ApplyThresholds(const Thresholds& t, const uint16_t* codes, std::vector<uint8_t>& classes) {
  const auto low = int16_t(LeastCode(t.low)), high = int16_t(LeastCode(t.high));
  static_assert(kLargestCode < 32768, "codes compare as signed 16-bit lanes");
  static_assert(kNone == 0 && kWeak == 1 && kStrong == 2, "classes are counted up from weak");
  uint8_t* c = classes.data();
  const uint16_t* code = codes;
  const __m128i lowV = _mm_set1_epi16(int16_t(low - 1)), highV = _mm_set1_epi16(int16_t(high - 1));
  const __m128i weak = _mm_set1_epi16(kWeak), zero = _mm_setzero_si128();
  size_t i = 0;
  for (; i + 8 <= classes.size(); i += 8) {
    const __m128i cls = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c + i)), zero);
    const __m128i isWeak = _mm_cmpeq_epi16(cls, weak);
    const __m128i v = LoadLanes(code + i);
    // A ridge pixel: 1 at or above low, 2 at or above high.
    const __m128i level = _mm_sub_epi16(zero, _mm_add_epi16(_mm_cmpgt_epi16(v, lowV), _mm_cmpgt_epi16(v, highV)));
    const __m128i out = Select(isWeak, level, cls);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(c + i), _mm_packus_epi16(out, zero));
  }
  for (; i < classes.size(); ++i)
    if (c[i] == kWeak) c[i] = code[i] >= high ? kStrong : code[i] >= low ? kWeak : kNone;
}

Thresholds RegionThresholds(const DetectorSettings& settings, double lowFloor, double highFloor,
                            const RegionHistograms& histograms) {
  if (!settings.relativeThresholds) return ChooseThresholds(lowFloor, highFloor, histograms);
  const double strongest = Strongest(histograms.pixels);
  Thresholds t;
  t.low = std::max(lowFloor, settings.lowFraction * strongest);
  t.high = std::max(lowFloor, settings.highFraction * strongest);
  t.responseScale = ResponseScale(t.high);
  return t;
}

// The response planes compressed with the scale of each pixel's
// neighbourhood (LocalLevels) when the thresholds follow the region, with
// the region's one scale when they follow its strongest edge. Returns the
// largest squared length of the mapped pairs.
int32_t CompressPlanes(const DetectorSettings& settings, const Thresholds& thresholds, const uint16_t* codes,
                       int32_t width, int32_t height, uint8_t* edgeImageA, uint8_t* edgeImageB) {
  // The raw planes are in halves of the measure.
  constexpr float kUnit = 2.0f;
  const bool local = !settings.relativeThresholds;
  LocalLevels levels;
  if (local) levels = MeasureLocalLevels(codes, width, height);
  std::vector<float> scales(size_t(width), kUnit * float(thresholds.responseScale)), rowLevels;
  int32_t largest2 = 0;
  for (int32_t y = 0; y < height; ++y) {
    if (local) ScaleRow(levels, y, float(thresholds.responseScale), kLocalGain, kUnit, rowLevels, scales.data());
    const size_t at = size_t(y) * size_t(width);
    largest2 = std::max(largest2, CompressResponses(edgeImageA + at, edgeImageB + at, size_t(width), scales.data()));
  }
  return largest2;
}

void WriteMap(const std::vector<uint8_t>& classes, const DetectorSettings& settings, uint8_t* __restrict edgeMap) {
  const uint8_t on = settings.edgeValue, off = settings.backgroundValue;
  const uint8_t* __restrict c = classes.data();
  for (size_t i = 0; i < classes.size(); ++i) edgeMap[i] = c[i] == kEdge ? on : off;
}

// Where in the image the stroke may run, as far as the detector knows.
struct StrokeReach {
  ImageWindow statistics;  // the part whose gradients set the thresholds
  int32_t bands;           // how far from the middle the junction bands reach
};

// A region laid out whole takes its thresholds from its middle half, where
// its stroke runs; any other image from all of it. In a short stroke's
// region the junction bands reach no farther than the middle half and a
// knot's reach twice: beyond, where the stroke does not run, they would
// only join texture into the route's graph. The chains stay everywhere: a
// long stroke on a photograph of just that size gets such a region too.
StrokeReach ReachOf(int32_t width, int32_t height) {
  if (!LaidOutWhole(width, height)) return {WholeImage(width, height), std::max(width, height)};
  const int32_t half = MiddleHalfReach(width);
  return {MiddleSquare(width, half), ShortStrokeRegion(width, height) ? half + 2 * kKnotReach : width};
}

int32_t Detect(uint8_t** planes, int32_t channelCount, int32_t width, int32_t height,
               uint8_t* edgeMap, uint8_t* edgeImageA, uint8_t* edgeImageB,
               const EdgeDetectParams& params, bool option, const StrokeReach& stroke) {
  DetectorSettings settings;
  if (!ReadSettings(params, channelCount, option, settings)) return kZemborBadRecord;
  // The floors from the noise, before the planes are smoothed.
  const double noise = NoiseGradient(EstimateNoise(planes, settings.planeCount, width, height), settings.smoothingRadius);
  const double lowFloor = std::max(kLeastLow, kFloorUnit * noise * std::sqrt(double(settings.lowSquared)));
  const double highFloor = std::max(kLeastHigh, kFloorUnit * noise * std::sqrt(double(settings.highSquared)));

  ColourGradient gradient(planes, settings.planeCount, width, height, settings.smoothingRadius);
  std::vector<uint8_t> classes;
  std::unique_ptr<uint16_t[]> codes;
  RegionHistograms histograms;
  const CoarseGradient coarse =
      MeasureCoarseGradient(planes, settings.planeCount, width, height, settings.smoothingRadius);
  TraceRidges(gradient, coarse, width, height, lowFloor, edgeImageA, edgeImageB, classes, codes, stroke.statistics,
              histograms);
  const Thresholds thresholds = RegionThresholds(settings, lowFloor, highFloor, histograms);
  ApplyThresholds(thresholds, codes.get(), classes);
  const int32_t largest2 = CompressPlanes(settings, thresholds, codes.get(), width, height, edgeImageA, edgeImageB);

  TraceHysteresis(width, height, settings.minimumChainLength, classes);
  ThinEdges(width, height, classes);
  // A bridge may leave a pixel beside it that the chain no longer needs.
  if (CloseChainGaps(width, height, classes) > 0) ThinEdges(width, height, classes);
  if (JoinStaggeredEnds(width, height, classes) > 0) ThinEdges(width, height, classes);
  WriteMap(classes, settings, edgeMap);
  RaiseWeakStretches(classes, kEdge, width, height, edgeImageA, edgeImageB, largest2, kRaisedLevel);
  // Last, so that the chains' own passes see the chains alone.
  AddJunctionBands(classes, codes.get(), LeastCode(kBandShare * thresholds.high), width, height, stroke.bands,
                   settings.edgeValue, edgeMap);
  return kZemborOk;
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
  if (!DetectorArgumentsValid(planes, channelCount, width, height, edgeMap, edgeImageA, edgeImageB,
                              params))
    return kZemborBadArgument;
  try {
    return zembor::Detect(planes, channelCount, width, height, edgeMap, edgeImageA, edgeImageB, *params,
                          option, zembor::ReachOf(width, height));
  } catch (...) {
    return kZemborNoMemory;
  }
}
