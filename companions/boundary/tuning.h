// Every constant of the detector, with its default and why. The settable
// fields of EdgeDetectParams map onto it (TuningFrom); the rest are fixed.
//
// Strengths are in grey levels of step contrast: a sharp step of h grey
// levels between two flat regions measures h at every scale.
#ifndef BOUNDARY_TUNING_H
#define BOUNDARY_TUNING_H

#include <cstdint>

#include "zembor_edge.h"

namespace boundary {

struct Tuning {
  // Planes used: every plane given, or at most this many (0: all).
  int32_t planeLimit = 0;
  // The scale edges are located at. sigma^2 = radius / 2 of the record's
  // binomial radius 3; 4 (1.41) with the noisy option.
  double fineSigma = 1.22;
  // The scale at which the two sides of an edge are compared: a boundary
  // keeps its contrast over a few pixels on either side, texture averages
  // out. Wide enough to span streaks of fur and grass, narrow enough to
  // keep two outlines 6 px apart apart (3.0 lost coverage on photographs).
  double regionSigma = 2.5;
  // Texture energy around a pixel: the mean fine gradient over this scale.
  double surroundSigma = 7.0;
  // How much of that energy is taken off a pixel's boundary strength, read
  // this far out on either side of the edge, the quieter side counting: an
  // edge surrounded by many edges is weakened, a boundary between texture
  // and a plain region keeps its strength. Half the energy: a full share
  // also took the low-contrast outlines that texture runs up to (an apple's
  // rim above brick), and the path went round along the texture. Measured
  // with the higher threshold share below, against 0.9 and 0.08 (8 scenes
  // a family, both hands): mean distance 1.90 against 2.31 px on the
  // tuning families, 4.39 against 4.95 px on the held-out ones, coverage
  // the same (0.853, 0.738); the chosen region grows from 0.45 to 0.52 of
  // the ROI (0.29 to 0.37 held out), 0.3 would grow it to 0.60.
  double surroundWeight = 0.5;
  double surroundOffset = 7.0;
  // A pixel's region contrast counts only up to this many times its fine
  // gradient: soft boundaries (blurred over up to ~10 px) read weaker at the
  // fine scale than at the region scale, and keep their strength.
  double softGain = 1.6;
  // Noise floors, in noise gradients (the standard deviation of the fine
  // gradient of the noise alone): the low one lets about 4 % of noise
  // pixels through, the high one almost none.
  double lowFloorGradients = 2.5;
  double highFloorGradients = 7.07;
  // Thresholds that adapt: the high one at this share of the strength that
  // the strongest 2 % of ridge pixels reach, the low one a share of it.
  // Low: texture has little strength left after the surround, and a weak
  // outline must stay in the map (0.16 dropped outlines beside strong edges
  // and sent the path along those). 0.1 with the lighter surround weight
  // above keeps the region of a call as small as 0.08 did with it at 0.5
  // (0.52 against 0.55 of the ROI) at the same distance.
  double highShareOfStrong = 0.1;
  double strongQuantile = 0.98;
  double lowShareOfHigh = 0.4;
  // With relative thresholds (thresholdMode 1): shares of the strongest.
  bool relativeThresholds = false;
  double lowFraction = 0.3, highFraction = 0.5;
  // Chains shorter than this are specks of noise or texture.
  int32_t minimumChainLength = 8;
  // Chain ends follow the strength's ridge for up to this many pixels, above
  // this share of the low threshold, to the next chain (only a walk that
  // meets one is kept).
  int32_t extendReach = 10;
  double extendFloorShareOfLow = 0.3;
  // The chains widen by up to this many pixels through pixels whose strength
  // is at least this share of the low threshold and this share of the chain
  // pixel the band grows from (0: the low threshold's share alone): on the
  // flanks of a clean edge the band then stays narrow, so the path's ends
  // lie nearer the outline. Measured with the map's gaps closed (tuning
  // families, 4 scenes each), against 0: calls ending off the outline 9.4 %
  // against 11.5 %, the region 0.45 against 0.49 of the ROI, the mean
  // distance 2.47 against 2.40 px; 0.5 and 0.7 end still fewer calls off
  // (8.7 %, 7.6 %) but stray farther (2.69, 3.06 px).
  int32_t bandRadius = 3;
  double bandShareOfLow = 0.5;
  double bandShareOfChain = 0.4;
  // Gaps in the map up to twice this wide are closed (CloseSmallGaps), and
  // every pixel keeps the least response (OpenEverywhere). Measured on the
  // photographs' tuning families (8 scenes each) against neither: mean
  // distance 2.19 against 3.75 px (the live wire 2.52), coverage 0.859
  // against 0.848; the chosen region grows from 0.46 to 0.50 of the ROI,
  // and 13.3 % of calls end off the outline against 13.8 %. Growing the
  // bands through a share of the located contrast as well (to carry them
  // across strong edges) added nothing beside it and grew the region.
  int32_t mapClosingRadius = 2;
  // Chain ends are joined across gaps up to this long (pixels).
  int32_t gapReach = 2;
  // At a junction, a branch whose strength is below this share of the
  // strongest branch there is texture hanging off a boundary: it is cut
  // loose for `detachLength` pixels.
  double detachShare = 0.35;
  int32_t detachLength = 2;
  int32_t branchSample = 6;  // pixels of a branch its strength is read over
  // The response planes' scale: a crack of this many high thresholds reads
  // half of 255. A clear boundary (at least kStrongCrackRatio / 2 ... ) then
  // reads strong beside any edge.
  double responseScaleOfHigh = 1.0;
  // The scale follows the texture round each crack: it is this many times
  // the surround energy there, never below responseLocalFloor of the scale
  // above. An outline over quiet ground then reads strong beside a much
  // stronger edge, and texture reads weak. Measured on the photographs
  // against one scale for the region: coverage 0.827 against 0.805, 5.5
  // anchors per 100 px against 7.8, 11 % of calls ending off the outline
  // against 15 %. 0 turns it off.
  double responseLocalGain = 1.0, responseLocalFloor = 0.3;
  // Each crack's response is weakened to 1 - depth (1 - d / largest) of
  // itself, d its crack difference and largest the largest within
  // responsePeakReach cracks across the edge (crack_peaks.h), so that the
  // path keeps to the crack on the edge where the scale above saturates.
  // 0 turns it off.
  double responsePeakDepth = 1.0;
  int32_t responsePeakReach = 2;
  // Each response averaged with its two neighbours along the edge
  // (along_edges.h), so that the ridge's steps with the noise do not become
  // corners of the path.
  bool responseAlongEdges = true;
  // The kept chains read strong to the path costs (strong_chains.h): at
  // least the strong level plus this margin, which covers the path stage's
  // rounding. Below 0 they keep their responses.
  int32_t strongChainMargin = 1;
  // Edge map values.
  uint8_t backgroundValue = 0, edgeValue = 255;
};

// The record read onto the defaults; false for a value out of range.
bool TuningFrom(const EdgeDetectParams& params, bool option, Tuning& tuning);

}  // namespace boundary

#endif
