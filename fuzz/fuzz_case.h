// One fuzz case: everything a run of Alg_Smear calls depends on, decoded from
// the fuzzer's bytes. The layout (little-endian, missing bytes read as zero;
// make_seeds.py writes it too):
//
//   offset  bytes  field
//   0       1      channels: 1 + b % 5
//   1       2      width:  1 + v % kMaxSide
//   3       2      height: 1 + v % min(kMaxSide, kMaxArea / width)
//   5       1      shape: b % kShapeKinds (flat, disc, rectangle, triangle, stripes, checker)
//   6       4      shape centre x, centre y, size, extra (fractions of the image, 0..255)
//   10      1      shape level
//   11      1      background level
//   12      1      noise amplitude (grey levels, +-)
//   13      4      noise seed
//   17      4      greyEdges, detectorOption, singlePiece, closePath (as they stand)
//   21      4      cornerScale (int32; positive values capped at kMaxCornerScale)
//   25      4      fitToleranceX2 (int32, as it stands)
//   29      1      stroke record: b % 4 (none, 16 bytes, wrong size, a folder in its place)
//   30      1      wrong-size record length: b % 41 (16 becomes 17)
//   31      16     record bytes (repeated for a longer wrong-size record)
//   47      1      refused host allocation: the k-th request overall, k = b % 100
//                  (0: none; a call makes some 20 to 30 requests)
//   48      1      host faults: bit 0 the colour conversion fails, bit 1 reading channel
//                  (bits 2..4) fails, bit 5 the holder's `produced` is already set
//   49      1      strokes: 1 + b % kMaxStrokes (later ones continue the path)
//   50      1      path nodes: b % (kMaxNodes + 1)
//   51      1      path flags: bit 0 the last anchor sits on the first stroke's start
//   52      17     per stroke: mode, then start x, start y, end x, end y (int32)
//                  mode & 3 == 0: the four values as they stand; otherwise each is
//                  mapped into the image and a margin of kStrokeMargin around it;
//                  mode & 4: the stroke starts where the previous one ended
//   ..      11     per node: anchor x, y (int16, quarter pixels into the image and a
//                  margin), in-handle dx, dy, out-handle dx, dy (int8, quarter
//                  pixels), special value, special mask, node flag; a special value
//                  below kSpecialValues replaces the coordinates the mask's six low
//                  bits pick (anchor x, y, in x, y, out x, y) by NaN, an infinity or
//                  a huge number
#ifndef MORVEND_FUZZ_FUZZ_CASE_H
#define MORVEND_FUZZ_FUZZ_CASE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::fuzz {

// Sizes stay small enough that one instrumented call takes well under a
// second. A side may still exceed the region of interest's reach (400 px
// each way), so that the region lies inside the image, off its origin.
constexpr int32_t kMaxSide = 1024;
constexpr int32_t kMaxArea = 384 * 384;
constexpr int32_t kMaxStrokes = 3;
constexpr int32_t kMaxNodes = 12;
constexpr int32_t kStrokeMargin = 24;
// Corner detection is cubic in the chain length once its window exceeds the
// chain; larger values are capped until that is fixed.
constexpr int32_t kMaxCornerScale = 64;
constexpr uint8_t kShapeKinds = 6;
constexpr uint8_t kSpecialValues = 10;

enum class RecordKind : uint8_t { kNone, kSixteenBytes, kWrongSize, kFolder };

struct Scene {
  int32_t width = 1, height = 1, channels = 1;
  uint8_t shape = 0;
  uint8_t centreX = 0, centreY = 0, size = 0, extra = 0;
  uint8_t shapeLevel = 0, backgroundLevel = 0, noise = 0;
  uint32_t seed = 0;
};

struct FuzzCase {
  Scene scene;
  std::vector<SmearParams> strokes;  // flags and settings alike in all of them
  PathVector path;
  bool pathFinite = true;  // every coordinate of `path` is finite
  RecordKind record = RecordKind::kNone;
  std::vector<uint8_t> recordBytes;
  int64_t refuseRequest = 0;
  bool failConversion = false;
  int32_t failReadChannel = -1;
  bool presetProduced = false;
};

FuzzCase DecodeCase(const uint8_t* data, size_t size);

// The scene's image: a shape over a background, with noise.
host::MemoryImage DrawScene(const Scene& scene);

}  // namespace morvend::fuzz

#endif
