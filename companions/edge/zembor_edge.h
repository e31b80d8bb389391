// Zembor_MorvendEdge.dll: the edge detector that Morvend.dll loads from its
// own folder. One export, Ix_ImageEdgesDetect.
//
// The detector, per call:
//   1. smooths every plane it uses with a binomial kernel (a sampled Gaussian;
//      radius 3, sigma 1.22, unless the record or `option` says otherwise);
//   2. takes the 3x3 Sobel derivatives of each smoothed plane and keeps, per
//      pixel, those of the plane with the strongest gradient;
//   3. thins the gradient to one-pixel-wide ridges (non-maximum suppression
//      along the gradient direction);
//   4. keeps the ridge pixels above the high threshold and every ridge pixel
//      above the low threshold that is 8-connected to them (hysteresis),
//      drops chains shorter than the minimum length, and removes the pixels
//      the edges do not need (staircase corners, one-pixel bumps), so that
//      the edges are one pixel wide and stay 8-connected;
//   5. closes the gaps of one or two pixels that thinning leaves at the tips
//      of acute corners, joining two chain ends that face each other.
//
// Gradient magnitudes are measured in grey levels of step contrast: the Sobel
// response divided by 4, so that a sharp step of h grey levels measures h.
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
// Both are the weighted sum halved and capped at 255: twice the slope on a
// smooth ramp, about 0.6 h across a step of h under the default smoothing,
// 0 on the first row (A) and column (B). Being centred on cracks rather than
// on pixels, a step between two rows peaks on the crack between them, where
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
#include <cstdint>

#include "morvend.h"

// The 56-byte parameter record (8-byte aligned doubles, as on every target).
// Morvend passes the values in brackets.
struct EdgeDetectParams {
  // [0] Planes used: 0 every plane given, n > 0 at most the first n.
  int32_t channelLimit;  // offset 0
  // [0.3] With thresholdMode 1: low threshold as a fraction of the largest
  // gradient magnitude of the region (0 < lowFraction <= highFraction <= 1).
  double lowFraction;  // offset 8
  // [0] 0: thresholds are lowThreshold and highThreshold; 1: they follow the
  // region's strongest gradient through lowFraction and highFraction.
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
  // [25] With thresholdMode 0: hysteresis low threshold on the squared
  // gradient magnitude (25: magnitude 5 grey levels).
  int32_t lowThreshold;  // offset 48
  // [200] With thresholdMode 0: hysteresis high threshold on the squared
  // magnitude (200: about 14 grey levels). Outlines of 60 grey levels of
  // contrast under a camera blur of a pixel measure about 27 and come out
  // whole; sensor noise of 8 grey levels measures about 2 after smoothing,
  // so it rarely passes the low threshold and never the high one.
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

#endif
