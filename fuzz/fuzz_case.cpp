/*
 * Turns the fuzzer's bytes into a FuzzCase and paints the scene it describes. DecodeCase takes its
 * fields from one ByteReader in a fixed order, so an added, dropped or moved read shifts the
 * meaning of the bytes after it. The scene comes first because strokes and nodes are mapped by its
 * width and height. Out-of-range values are wrapped or capped rather than rejected, and DrawScene
 * depends on the Scene alone, so equal bytes give equal images.
 */
#include "fuzz_case.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "byte_reader.h"

namespace morvend::fuzz {
namespace {

// Values that break arithmetic written for pixel coordinates.
constexpr double kSpecial[kSpecialValues] = {
    std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::infinity(),
    -std::numeric_limits<double>::infinity(),
    1e300,
    -1e300,
    std::numeric_limits<double>::max(),
    std::numeric_limits<double>::denorm_min(),
    2147483648.0,  // one past int32's range
    -2147483649.0,
    1e18,
};

// The result runs from 1 to `limit`, so a side can be used as a divisor; with a limit of 1024,
// 1023 gives 1024 and 1024 wraps to 1.
int32_t Side(uint16_t value, int32_t limit) { return 1 + int32_t(value % limit); }

// A coordinate in the image or the margin around it.
int32_t NearImage(uint32_t value, int32_t side) {
  // A side of 100 gives a modulus of 148 and results from -24 to 123.
  return -kStrokeMargin + int32_t(value % uint32_t(side + 2 * kStrokeMargin));
}

// Only the upper end is capped; zero and negative values reach the call unchanged.
int32_t CappedCornerScale(int32_t value) { return std::min(value, kMaxCornerScale); }

SmearParams DecodeSettings(ByteReader& in) {
  SmearParams params{};
  params.greyEdges = in.U8();
  params.detectorOption = in.U8();
  params.singlePiece = in.U8();
  params.closePath = in.U8();
  params.cornerScale = CappedCornerScale(in.I32());
  params.fitToleranceX2 = in.I32();
  return params;
}

void DecodeStroke(ByteReader& in, const Scene& scene, const SmearParams* previous,
                  SmearParams& stroke) {
  const uint8_t mode = in.U8();
  // A braced list is evaluated left to right, which keeps these reads in layout order; function
  // arguments would not guarantee that.
  const uint32_t raw[4] = {in.U32(), in.U32(), in.U32(), in.U32()};
  const bool asTheyStand = (mode & 3) == 0;
  const int32_t sides[4] = {scene.width, scene.height, scene.width, scene.height};
  int32_t value[4];
  for (int i = 0; i < 4; ++i) value[i] = asTheyStand ? int32_t(raw[i]) : NearImage(raw[i], sides[i]);
  stroke.strokeStart = {value[0], value[1]};
  stroke.strokeEnd = {value[2], value[3]};
  // The start's bytes have been read by now even if they are replaced here, so the mode never
  // shifts the fields that follow.
  if ((mode & 4) != 0 && previous != nullptr) stroke.strokeStart = previous->strokeEnd;
}

double NearImageQuarters(uint16_t value, int32_t side) {
  // A side of 100 gives 592 quarter steps, from -24 to 123.75.
  return -kStrokeMargin + double(value % uint32_t(4 * (side + 2 * kStrokeMargin))) / 4.0;
}

PathNode DecodeNode(ByteReader& in, const Scene& scene) {
  PathNode node{};
  node.anchor = {NearImageQuarters(in.U16(), scene.width),
                 NearImageQuarters(in.U16(), scene.height)};
  // Each handle lies between -32 and +31.75 pixels from the anchor on each axis.
  node.inHandle = {node.anchor.x + in.I8() / 4.0, node.anchor.y + in.I8() / 4.0};
  node.outHandle = {node.anchor.x + in.I8() / 4.0, node.anchor.y + in.I8() / 4.0};
  const uint8_t special = in.U8(), mask = in.U8();
  node.nodeFlag = in.U8();
  // Special 0 with mask 5 puts NaN in anchor x and in-handle x. The handles were computed
  // beforehand, so a special anchor does not spread to them, and bytes past the end give mask 0,
  // which replaces nothing.
  if (special < kSpecialValues) {
    double* fields[6] = {&node.anchor.x,   &node.anchor.y,    &node.inHandle.x,
                         &node.inHandle.y, &node.outHandle.x, &node.outHandle.y};
    for (int i = 0; i < 6; ++i)
      if ((mask >> i) & 1) *fields[i] = kSpecial[special];
  }
  return node;
}

bool NodeFinite(const PathNode& n) {
  for (double v : {n.anchor.x, n.anchor.y, n.inHandle.x, n.inHandle.y, n.outHandle.x, n.outHandle.y})
    if (!std::isfinite(v)) return false;
  return true;
}

std::vector<uint8_t> RecordBytes(RecordKind kind, uint8_t lengthByte, const uint8_t (&bytes)[16]) {
  size_t length = 0;
  if (kind == RecordKind::kSixteenBytes) length = 16;
  // Lengths run from 0, an empty file, to 40; a byte of 57 leaves 16 and so becomes 17, which
  // keeps this kind distinct from the valid size.
  if (kind == RecordKind::kWrongSize) length = lengthByte % 41 == 16 ? 17 : lengthByte % 41;
  std::vector<uint8_t> record(length);
  for (size_t i = 0; i < length; ++i) record[i] = bytes[i % 16];
  return record;
}

}  // namespace

FuzzCase DecodeCase(const uint8_t* data, size_t size) {
  ByteReader in(data, size);
  FuzzCase c;
  Scene& s = c.scene;
  s.channels = 1 + in.U8() % 5;
  s.width = Side(in.U16(), kMaxSide);
  // A width of 1024 limits the height to 144, while a width of 100 leaves the limit at kMaxSide.
  s.height = Side(in.U16(), std::min(kMaxSide, kMaxArea / s.width));
  s.shape = in.U8() % kShapeKinds;
  s.centreX = in.U8(), s.centreY = in.U8(), s.size = in.U8(), s.extra = in.U8();
  s.shapeLevel = in.U8(), s.backgroundLevel = in.U8(), s.noise = in.U8();
  s.seed = in.U32();

  const SmearParams settings = DecodeSettings(in);

  // The cast relies on RecordKind numbering its four kinds 0 to 3; a new kind needs a new modulus.
  c.record = RecordKind(in.U8() % 4);
  const uint8_t recordLength = in.U8();
  uint8_t recordSource[16];
  for (uint8_t& b : recordSource) b = in.U8();
  c.recordBytes = RecordBytes(c.record, recordLength, recordSource);

  c.refuseRequest = in.U8() % 100;
  const uint8_t faults = in.U8();
  c.failConversion = (faults & 1) != 0;
  // A fault byte of 14 sets bit 1 and selects channel 3; without bit 1 the field stays -1, which
  // stands for no fault.
  if ((faults & 2) != 0) c.failReadChannel = (faults >> 2) & 7;
  c.presetProduced = (faults & 32) != 0;

  const int32_t strokes = 1 + in.U8() % kMaxStrokes;
  const int32_t nodes = in.U8() % (kMaxNodes + 1);
  const uint8_t pathFlags = in.U8();

  for (int32_t i = 0; i < strokes; ++i) {
    SmearParams stroke = settings;
    // The pointer to the previous stroke is used up before push_back, which may move the elements.
    DecodeStroke(in, s, c.strokes.empty() ? nullptr : &c.strokes.back(), stroke);
    c.strokes.push_back(stroke);
  }
  for (int32_t i = 0; i < nodes; ++i) c.path.push_back(DecodeNode(in, s));
  if ((pathFlags & 1) != 0 && !c.path.empty()) {
    PathNode& last = c.path.back();
    const Point2d start{double(c.strokes[0].strokeStart.x), double(c.strokes[0].strokeStart.y)};
    // The handles keep their offsets: anchor (10, 10) with out-handle (12, 10), moved to (50, 60),
    // gives (52, 60). The anchor is assigned last because these sums still read its old value.
    last.outHandle = {last.outHandle.x - last.anchor.x + start.x,
                      last.outHandle.y - last.anchor.y + start.y};
    last.inHandle = {last.inHandle.x - last.anchor.x + start.x,
                     last.inHandle.y - last.anchor.y + start.y};
    last.anchor = start;
  }
  // Tested after the move, which can make an infinite anchor finite while its handles turn
  // infinite or NaN.
  c.pathFinite = std::all_of(c.path.begin(), c.path.end(), NodeFinite);
  return c;
}

host::MemoryImage DrawScene(const Scene& s) {
  const double w = s.width, h = s.height;
  const double cx = s.centreX / 255.0 * w, cy = s.centreY / 255.0 * h;
  // The added 1 keeps the reach above zero even for size 0.
  const double reach = 1.0 + s.size / 255.0 * std::max(w, h) / 2.0;
  const double angle = s.extra / 255.0 * 6.283185307179586;
  const int32_t period = 2 + s.size % 32, cell = 1 + s.size % 16;
  Point2d normals[3];  // of the triangle's sides, turned by `angle`
  // The three normals are a third of a turn apart; a point is inside when it lies within reach / 2
  // of the centre along all of them.
  for (int k = 0; k < 3; ++k)
    normals[k] = {std::cos(angle + k * 2.0943951023931953), std::sin(angle + k * 2.0943951023931953)};
  auto inside = [&](double x, double y) {
    const double dx = x - cx, dy = y - cy;
    switch (s.shape) {
      case 1: return dx * dx + dy * dy < reach * reach;
      case 2: return std::abs(dx) < reach && std::abs(dy) < reach * (0.25 + s.extra / 255.0);
      case 3:
        return std::all_of(std::begin(normals), std::end(normals),
                           [&](Point2d n) { return dx * n.x + dy * n.y < reach / 2.0; });
      case 4: return int32_t(std::floor((s.extra & 1 ? x : y) / period)) % 2 == 0;
      case 5: return (int32_t(x) / cell + int32_t(y) / cell) % 2 == 0;
      default: return false;
    }
  };

  host::MemoryImage image(s.width, s.height, s.channels);
  // Zero would stay zero under the shifts, hence the set low bit; seeds 6 and 7 therefore draw the
  // same noise.
  uint32_t state = s.seed | 1;  // xorshift32: any non-zero state
  auto next = [&state] {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  };
  for (int32_t y = 0; y < s.height; ++y)
    for (int32_t x = 0; x < s.width; ++x) {
      const int32_t level = inside(x + 0.5, y + 0.5) ? s.shapeLevel : s.backgroundLevel;
      for (int32_t ch = 0; ch < s.channels; ++ch) {
        // Channels are set apart by a fixed step: extra 20 adds 0, 4, 8 and so on.
        int32_t value = level + ch * (s.extra % 16);
        // A noise of 10 draws 0 to 20 and subtracts 10, giving -10 to 10; the sum may leave the
        // byte range, hence the clamp.
        if (s.noise != 0) value += int32_t(next() % (2u * s.noise + 1)) - s.noise;
        image.At(x, y, ch) = uint8_t(std::clamp(value, 0, 255));
      }
    }
  return image;
}

}  // namespace morvend::fuzz
