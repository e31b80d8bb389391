// Weak stretches of edges between strong ones. An outline in a photograph
// often fades for a few pixels (a highlight, a shadow, a colour that matches
// the background), and there its cracks read weak: the path, which pays ten
// times as much on a weak crack, would rather leave the outline through
// stronger texture around it than cross the faded stretch. A short weak run
// of edge pixels with strong edges at both of its ends is part of the line
// it joins; its cracks are raised to the strong level. Weak chains that hang
// off a strong edge, and weak edges with no strong neighbour (texture,
// noise), stay as they are.
#ifndef ZEMBOR_WEAK_STRETCHES_H
#define ZEMBOR_WEAK_STRETCHES_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zembor {

// Runs of at most this many edge pixels are raised,
constexpr int32_t kLongestWeakStretch = 16;
// between strong pieces of at least this many pixels,
constexpr int32_t kShortestStrongPiece = 8;
// to this length of their cracks' pairs (the strong level is at most
// 255 / 2.35 = 108.5).
constexpr float kRaisedLevel = 115.0f;

// `classes` marks edge pixels with `edge` (none on the outermost rows and
// columns). An edge pixel is strong when one of its cracks (a, b at the
// pixel, at the pixel after it, at the pixel below it) reaches the path
// stage's strong level, the largest magnitude of the planes / 2.35;
// `largest2` is the planes' largest a^2 + b^2 (CompressResponses returns
// it). From every weak edge pixel beside a strong piece (8-connected strong
// edge pixels, at least kShortestStrongPiece of them), the shortest
// 8-connected way through weak edge pixels, at most kLongestWeakStretch
// long, to a strong piece's pixel that does not touch the first one's is a
// stretch (a weak pixel between two such groups is one on its own): the
// cracks of its pixels are raised to `level` (above the strong level),
// keeping their direction. Returns the number of pixels raised. Every
// class is below 8: the pass keeps its marks in the upper bits of the edge
// pixels' bytes and clears them before it returns, leaving `classes` as it
// was.
size_t RaiseWeakStretches(std::vector<uint8_t>& classes, uint8_t edge, int32_t width,
                          int32_t height, uint8_t* a, uint8_t* b, int32_t largest2, float level);

}  // namespace zembor

#endif
