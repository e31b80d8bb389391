// Zembor_MorvendEdge.dll: the edge detector that Morvend.dll loads from its
// own folder. One export, Ix_ImageEdgesDetect.
//
// The detector, per call:
//   1. estimates the noise of the planes (the median of a fine residual that
//      cancels smooth shading, the largest over the planes);
//   2. smooths every plane it uses with a binomial kernel (a sampled Gaussian;
//      radius 3, sigma 1.22, unless the record or `option` says otherwise);
//   3. takes the 3x3 Sobel derivatives of each smoothed plane and keeps, per
//      pixel, those of the plane with the strongest gradient;
//   3a. caps each pixel's gradient magnitude at three times the coarse
//      gradient around it: the gradient of the planes averaged over 4 x 4
//      blocks and smoothed on that grid (the nearest 2 x 2 coarse pixels, the
//      largest). A boundary between two regions keeps its magnitude (the
//      coarse measure of a step is about half the fine one); texture, whose
//      light and dark streaks average out over the blocks, drops toward
//      its coarse gradient, so that busy texture away from outlines stays
//      out of the map and the region a stroke grows stays small. The
//      pixel's two crack responses shrink by the same factor;
//   4. thins the gradient to one-pixel-wide ridges (non-maximum suppression
//      along the gradient direction);
//   5. chooses the hysteresis thresholds for the region: never below floors
//      set by the noise; the high one at least the lowest of 0.18 of the
//      magnitude that 90 % of the region's ridges stay below, the magnitude
//      that 90 % of its pixels stay below (busy texture raises both; in a
//      plain region the second stays near the noise, so that a weak outline
//      beside a strong edge keeps its place) and half the strongest
//      magnitude; the low one at least 0.35 of the high one. Outlines in
//      photographs are often weaker than the texture beside them, so the
//      thresholds stay low and the response planes tell the two apart. A
//      region the pen laid out whole (a square of 800 pixels or more) is
//      measured over its middle half, where the stroke runs; any other
//      image whole;
//   6. keeps the ridge pixels above the high threshold and every ridge pixel
//      above the low threshold that is 8-connected to them (hysteresis),
//      drops chains shorter than the minimum length, and removes the pixels
//      the edges do not need (staircase corners, one-pixel bumps), so that
//      the edges are one pixel wide and stay 8-connected;
//   7. closes the gaps of one or two pixels that thinning leaves at the tips
//      of acute corners, joining two chain ends that face each other;
//   8. raises weak stretches of at most 16 edge pixels between two strong
//      pieces of at least 8 pixels to the strong level in the response
//      planes (below), so that the path does not leave an outline where it
//      fades; weak chains that hang off a strong edge or touch none stay
//      weak;
//   9. adds bands round the chains' ends and junctions: every pixel within 7
//      of one, within 4 of a chain and with a gradient of at least 0.7 of the
//      high threshold is an edge pixel too (spurs of one or two pixels at the
//      tip of a sharp corner make no knot). Where a weaker outline meets a
//      stronger edge or crosses a thin stripe, suppression cuts it short of
//      the other edge; the bands carry it across. Elsewhere the map stays
//      one pixel wide. In a short stroke's region (a square of exactly 800
//      pixels, the square the pen lays out round a stroke of at most 400
//      pixels either way, laid_out_region.h), bands reach no farther than
//      its middle half and twice a knot's reach: the route's graph grows
//      with the region it runs on, and the stroke runs in the middle.
//      Where the bands would make the map hold more than 320,000 pixels (a
//      busy pattern over a large region), only those in the largest square
//      round the image's middle that keeps it within that are added.
//
// Gradient magnitudes are measured in grey levels of step contrast: the Sobel
// response divided by 4, so that a sharp step of h grey levels measures h,
// and a smooth ramp twice its slope.
//
// Outputs, each `width * height` bytes, row-major:
//   edgeMap     backgroundValue, or edgeValue at edge pixels (0 and 255 for
//               the values Morvend passes); the outermost rows and columns
//               are never edges;
//   edgeImageA  at (x, y): the vertical derivative across the pixel's top
//               crack, |I(x, y) - I(x, y - 1)| of the smoothed planes,
//               weighted 1-2-1 over columns x - 1 ... x + 1 (large across a
//               horizontal boundary); the largest over the planes;
//   edgeImageB  at (x, y): the horizontal derivative across its left crack,
//               |I(x, y) - I(x - 1, y)|, weighted 1-2-1 over rows, likewise.
// Both are then compressed together: the pair (A, B), of length c, is scaled
// to the length 255 c^2 / (c^2 + s^2), so that its direction stays and the
// map rises strictly. s follows the pixel's neighbourhood: the largest of
// the high noise floor, 1/12 of the region's strongest magnitude and 3.5
// times the level around the pixel, the median magnitude of 16 x 16 blocks
// read between their centres (with thresholdMode 1: 0.65 of the high
// threshold everywhere). A boundary covers less than half of a block, so
// the median reads the ground it lies on: an outline over quiet ground reads
// strong however busy a texture elsewhere in the region, and inside a
// texture, which fills its blocks, the texture reads weak. A clear outline,
// well above the texture around it and the noise, reads at or above the path
// stage's strong level (the largest magnitude / 2.35) even beside an edge
// that reads 255. The pixels of a
// texture's busy streaks read as far below as the coarse cap (step 3a) takes
// their magnitude; the cracks of a raised weak stretch (step 8) read at
// least 115, above the strong level of any plane. A and B are 0 on
// the first row (A) and column (B). Being centred on cracks rather than on
// pixels, a step between two rows peaks on the crack between them, where
// Morvend's path runs: a horizontal crack whose left end is corner (x, y)
// reads A and B at pixel (x, y), a vertical one whose upper end is (x, y)
// reads B and A there. With A vertical and B horizontal, its crack costs make
// a crack that runs along an edge cheaper than one that crosses it.
//
// Result: 0 on success; 1 for a null plane array or plane, null outputs or
// record, or a non-positive size or channel count; 2 for record values out of
// range; 3 when working memory cannot be had. Nothing is written on failure
// other than, for 3, possibly partial outputs. Working memory comes from the
// module's own heap (the allocator argument is accepted and not needed).
// Thread-safe: no state between calls. Never throws.
#ifndef ZEMBOR_EDGE_H
#define ZEMBOR_EDGE_H

#include <cstddef>
#include <climits>
#include <cstdint>

#include "morvend.h"

// Results of Ix_ImageEdgesDetect (see above).
enum ZemborResult : int32_t {
  kZemborOk = 0,
  kZemborBadArgument = 1,  // a null plane, output or record; a size or count below 1
  kZemborBadRecord = 2,    // a record value out of range
  kZemborNoMemory = 3,     // working memory could not be had
};

// The 56-byte parameter record (8-byte aligned doubles, as on every target).
// Morvend passes the values in brackets.
struct EdgeDetectParams {
  // [0] Planes used: 0 every plane given, n > 0 at most the first n.
  int32_t channelLimit;  // offset 0
  // [0.3] With thresholdMode 1: low threshold as a fraction of the largest
  // gradient magnitude of the region (of every second row; 0 < lowFraction
  // <= highFraction <= 1).
  double lowFraction;  // offset 8
  // [0] 0: thresholds adapt to the region (step 5 above); 1: they follow the
  // region's strongest gradient through lowFraction and highFraction. Either
  // way they stay at or above the noise floors of lowThreshold and
  // highThreshold.
  int32_t thresholdMode;  // offset 16
  // [0.5] With thresholdMode 1: high threshold as a fraction of the largest
  // gradient magnitude.
  double highFraction;  // offset 24
  // [-1] Edge chains (8-connected) with fewer pixels are dropped; -1: the
  // detector's choice (6, which removes noise specks), 0: keep all.
  int32_t minimumChainLength;  // offset 32
  // [-1] Half-width 0 ... 4 of the binomial smoothing kernel (variance
  // radius / 2); -1: the detector's choice, 3 (sigma 1.22), or 4 (sigma
  // 1.41) with `option`.
  int32_t smoothingRadius;  // offset 36
  // [0] Edge-map value of non-edge pixels, 0 ... 255.
  int32_t backgroundValue;  // offset 40
  // [255] Edge-map value of edge pixels, 0 ... 255.
  int32_t edgeValue;  // offset 44
  // [25] The low threshold's noise floor, squared, in quarters of the
  // noise's gradient (the standard deviation of one derivative of the
  // noise after smoothing): 25 puts it at 2.5 of that, above which about
  // 4 % of noise pixels rise. Never below a magnitude of 1 grey level.
  int32_t lowThreshold;  // offset 48
  // [200] The high threshold's noise floor, likewise: 200 puts it at about
  // 7.1 of the noise's gradient, which noise alone almost never reaches
  // (sensor noise of 8 grey levels: a magnitude of about 11.5). Never below
  // 2 grey levels. lowThreshold <= highThreshold.
  int32_t highThreshold;  // offset 52
};
static_assert(sizeof(EdgeDetectParams) == 56, "detector record is 56 bytes");
static_assert(offsetof(EdgeDetectParams, channelLimit) == 0 &&
                  offsetof(EdgeDetectParams, lowFraction) == 8 &&
                  offsetof(EdgeDetectParams, thresholdMode) == 16 &&
                  offsetof(EdgeDetectParams, highFraction) == 24 &&
                  offsetof(EdgeDetectParams, minimumChainLength) == 32 &&
                  offsetof(EdgeDetectParams, smoothingRadius) == 36 &&
                  offsetof(EdgeDetectParams, backgroundValue) == 40 &&
                  offsetof(EdgeDetectParams, edgeValue) == 44 &&
                  offsetof(EdgeDetectParams, lowThreshold) == 48 &&
                  offsetof(EdgeDetectParams, highThreshold) == 52,
              "detector record layout");

extern "C" {
// planes: `channelCount` planes of width * height bytes, row-major.
// reserved8 and reserved12: not read (Morvend passes 0). allocator: not
// needed. option: more smoothing (radius 4 instead of 3) when the record
// leaves the radius to the detector, for noisy images.
MORVEND_EXPORT int32_t Ix_ImageEdgesDetect(uint8_t** planes, int32_t channelCount, int32_t width,
                                           int32_t height, uint8_t* edgeMap, uint8_t* edgeImageA,
                                           uint8_t* edgeImageB, int32_t reserved8,
                                           HostAllocator* allocator, EdgeDetectParams* params,
                                           bool option, int32_t reserved12);
}

using EdgeDetectFn = decltype(&Ix_ImageEdgesDetect);

// The arguments a detector refuses with kZemborBadArgument: a null plane
// array, plane, output or record, a size or channel count below 1, or more
// pixels than a 32-bit count holds.
inline bool DetectorArgumentsValid(uint8_t* const* planes, int32_t channelCount, int32_t width, int32_t height,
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

// What the detector and the pen's path costs agree on. The path stage calls
// a crack strong when its magnitude (the length of the pair A, B, capped at
// 255) is at least the largest magnitude of the region divided by this
// ratio; weaker cracks cost ten times as much. A detector that wants an
// outline followed must give its cracks at least that share of the largest.
constexpr float kStrongCrackRatio = 2.35f;
// The lowest magnitude that is strong whatever the region's largest is.
constexpr float kAlwaysStrongMagnitude = 255.0f / kStrongCrackRatio;

#endif
