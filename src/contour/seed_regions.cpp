#include "contour/seed_regions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <utility>

#include "contour/nearest_pixels.h"
#include "contour/search_window.h"
#include "edges/edge_map.h"

namespace morvend {
namespace {

// The order in which a growth pushes a pixel's eight neighbours; it decides
// the order of the region's pixel list.
struct Offset {
  int32_t dx, dy;
};
constexpr Offset kNeighbourOrder[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                       {1, 0},   {-1, 1}, {0, 1},  {1, 1}};

uint64_t Pack(int32_t x, int32_t y) { return uint64_t(uint32_t(x)) | uint64_t(uint32_t(y)) << 32; }

// First column in [from, to) whose mark is `mark` (0 or 1); `to` when none.
// Eight marks at a time: the runs of a dilated map are long.
inline int32_t FirstWithMark(const uint8_t* row, int32_t from, int32_t to, uint8_t mark) {
  const uint64_t flip = mark == 0 ? 0x0101010101010101ull : 0;
  int32_t i = from;
  for (; i + 8 <= to; i += 8) {
    uint64_t word;
    std::memcpy(&word, row + i, 8);
    word ^= flip;  // bytes holding `mark` are now the non-zero ones
    if (word != 0) return i + std::countr_zero(word) / 8;
  }
  for (; i < to; ++i)
    if (row[i] == mark) return i;
  return to;
}

// Last column in [low, before) whose mark is 1; low - 1 when none.
inline int32_t LastMarked(const uint8_t* row, int32_t low, int32_t before) {
  int32_t i = before;
  for (; i - 8 >= low; i -= 8) {
    uint64_t word;
    std::memcpy(&word, row + i - 8, 8);
    if (word != 0) return i - 1 - std::countl_zero(word) / 8;
  }
  for (--i; i >= low; --i)
    if (row[i] != 0) return i;
  return low - 1;
}

// Bit 0 of byte j is set when the mark at column i + j is 0, for j < count
// (at most 8); the bytes above are 0. Reads stay inside the row.
inline uint64_t UnclaimedBytes(const uint8_t* row, int32_t i, int32_t count, int32_t rowLength) {
  constexpr uint64_t kLowBits = 0x0101010101010101ull;
  uint64_t word = kLowBits;
  if (i + 8 <= rowLength) {
    std::memcpy(&word, row + i, 8);
  } else {
    for (int32_t j = 0; j < count; ++j) word ^= uint64_t(row[i + j] ^ 1) << (8 * j);
  }
  uint64_t open = ~word & kLowBits;
  if (count < 8) open &= (uint64_t(1) << (8 * count)) - 1;
  return open;
}

// Runs of a thin edge are a pixel or two long: a call of memset would cost
// more than the bytes.
constexpr int32_t kLongestByteLoop = 32;
inline void FillBytes(uint8_t* bytes, uint8_t value, int32_t count) {
  if (count > kLongestByteLoop) {
    std::memset(bytes, value, size_t(count));
    return;
  }
  for (int32_t i = 0; i < count; ++i) bytes[i] = value;
}

constexpr size_t kFirstPixelChunk = 4096;
constexpr size_t kFirstRingCells = 1024;  // a power of two
constexpr size_t kReservedPixels = size_t(1) << 22;  // 64 MiB of Point2d

// Pixels of the run [left, right) of row y that lie in either window.
size_t WatchedInRun(const WatchedPixels& watched, int32_t y, int32_t left, int32_t right) {
  const auto overlap = [&](const IntRect& w, int32_t l, int32_t r) -> int32_t {
    if (y < w.y0 || y >= w.y1) return 0;
    return std::max(0, std::min(r, w.x1) - std::max(l, w.x0));
  };
  const IntRect& a = watched.first;
  const IntRect& b = watched.second;
  int32_t both = 0;
  if (y >= a.y0 && y < a.y1) both = overlap(b, std::max(left, a.x0), std::min(right, a.x1));
  return size_t(overlap(a, left, right) + overlap(b, left, right) - both);
}

bool Inside(const IntRect& w, int32_t x, int32_t y) {
  return x >= w.x0 && x < w.x1 && y >= w.y0 && y < w.y1;
}

// Counts the non-zero pixels of both windows.
WatchedPixels Watch(const ByteImage& edgeMap, IntRect first, IntRect second) {
  WatchedPixels watched{first, second, 0};
  for (int32_t y = first.y0; y < first.y1; ++y)
    for (int32_t x = first.x0; x < first.x1; ++x) watched.unlabelled += edgeMap.rows[y][x] != 0;
  for (int32_t y = second.y0; y < second.y1; ++y)
    for (int32_t x = second.x0; x < second.x1; ++x)
      watched.unlabelled += edgeMap.rows[y][x] != 0 && !Inside(first, x, y);
  return watched;
}

// The box of the pixels holding `label`; max below min when none does.
// Whole rows and columns are or-ed together first, each pass a plain loop
// over bytes that the compiler vectorises.
struct RegionBox {
  int32_t minX, minY, maxX, maxY;
};

RegionBox BoxOfLabel(const ByteImage& labels, uint8_t label) {
  const int32_t w = labels.rowLength, h = labels.rowCount;
  std::vector<uint8_t> columns(size_t(std::max(w, 0)), 0);
  RegionBox box{w, h, -1, -1};
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = labels.rows[y];
    uint8_t any = 0;
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t hit = row[x] == label ? 1 : 0;
      columns[size_t(x)] |= hit;
      any |= hit;
    }
    if (any == 0) continue;
    box.minY = std::min(box.minY, y);
    box.maxY = y;
  }
  for (int32_t x = 0; x < w; ++x) {
    if (columns[size_t(x)] == 0) continue;
    box.minX = std::min(box.minX, x);
    box.maxX = x;
  }
  return box;
}

size_t PixelCount(const ByteImage& image) {
  return size_t(image.rowLength) * size_t(image.rowCount);
}

// The depth-first growth from `seed` over the pixels whose mark is 0 (see
// ResetSeedImages), as GrowRegion describes it: `take`(x, y, offset) is
// called for each pixel as it comes off the stack, in that order.
// The depth-first growth from `seed` over the pixels whose mark is 0 (see
// ResetSeedImages), as GrowRegion describes it: `take`(x, y, offset) is
// called for each pixel as it comes off the stack, in that order.
// Bits 0, 1 and 2 gather bit 0 of bytes 0, 1 and 2 of `bytes` (each byte
// 0 or 1): one multiply puts each at bit 16 + its byte, free of carries.
inline uint32_t ThreeMarks(uint32_t bytes) { return (bytes * 0x10204u) >> 16 & 7u; }

inline uint32_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The depth-first growth from `seed` over the pixels whose mark is 0 (see
// ResetSeedImages), as GrowRegion describes it: `take`(x, y, offset) is
// called for each pixel as it comes off the stack, in that order.
template <typename Take>
void Grow(IntPoint seed, IntRect bounds, uint8_t* const marks, const ptrdiff_t stride, GrowthStack& stack,
          Take&& take) {
  // Everything the loop touches lives in locals: the byte stores would
  // otherwise force reloads of any pointer kept in memory. Every pixel is
  // pushed once at most, so a stack of one cell a pixel of the bounds (and
  // one for the seed) never fills: no test per push. The cells cost no
  // memory until written, and are kept from call to call.
  const size_t boundsArea = size_t(bounds.x1 - bounds.x0) * size_t(bounds.y1 - bounds.y0);
  stack.Reserve(boundsArea + 1);
  uint64_t* const pending = stack.cells.data();
  const int32_t xLow = bounds.x0, xHigh = bounds.x1 - 1;
  const int32_t yLow = bounds.y0, yHigh = bounds.y1 - 1;
  // Inside the bounds: columns xLow + 1 ... xHigh - 1, rows likewise.
  const uint32_t innerColumns = uint32_t(std::max(0, xHigh - xLow - 1));
  const uint32_t innerRows = uint32_t(std::max(0, yHigh - yLow - 1));
  constexpr uint64_t kRow = uint64_t(1) << 32;
  // Each neighbour in kNeighbourOrder: its mark's offset, and the step of
  // a packed point to it (x - 1 and y - 1 do not borrow inside the bounds,
  // so a neighbour is q plus a constant, in modulo arithmetic).
  ptrdiff_t markStep[8];
  uint64_t pointStep[8];
  for (size_t k = 0; k < 8; ++k) {
    markStep[k] = ptrdiff_t(kNeighbourOrder[k].dy) * stride + kNeighbourOrder[k].dx;
    pointStep[k] = uint64_t(int64_t(kNeighbourOrder[k].dy)) * kRow + uint64_t(int64_t(kNeighbourOrder[k].dx));
  }
  size_t top = 0;

  pending[top++] = Pack(seed.x, seed.y);
  marks[seed.y * stride + seed.x] = 1;
  while (top != 0) {
    const uint64_t q = pending[--top];
    const int32_t x = int32_t(uint32_t(q)), y = int32_t(uint32_t(q >> 32));
    const ptrdiff_t at = y * stride + x;
    take(x, y, at);
    if (uint32_t(x - xLow - 1) < innerColumns && uint32_t(y - yLow - 1) < innerRows) {
      // Inside the bounds no neighbour needs clamping. (Branches beat a
      // branch-free push here, and a mask of the open neighbours too: they
      // let the next pop run ahead.)
      uint8_t* const centre = marks + at;
      const auto visit = [&](size_t k) {
        uint8_t* const mark = centre + markStep[k];
        if (*mark != 0) return;
        *mark = 1;
        pending[top++] = q + pointStep[k];
      };
      // Unrolled at compile time, each offset a constant, as a loop over
      // the table is not.
      [&]<size_t... k>(std::index_sequence<k...>) {
        (visit(k), ...);
      }(std::make_index_sequence<std::size(kNeighbourOrder)>());
    } else {
      // Clamped neighbours may repeat a pixel; its mark stops the second push.
      for (const Offset& o : kNeighbourOrder) {
        const int32_t nx = std::clamp(x + o.dx, xLow, xHigh);
        const int32_t ny = std::clamp(y + o.dy, yLow, yHigh);
        uint8_t& mark = marks[ny * stride + nx];
        if (mark != 0) continue;
        mark = 1;
        pending[top++] = Pack(nx, ny);
      }
    }
  }
}

}  // namespace

void ResetSeedImages(const ByteImage& edgeMap, ByteImage& visited, ByteImage& labels) {
  const size_t area = PixelCount(edgeMap);
  std::memset(labels.Block(), 0, area);
  const uint8_t* edge = edgeMap.Block();
  uint8_t* marks = visited.Block();
  for (size_t i = 0; i < area; ++i) marks[i] = edge[i] == 0 ? 1 : 0;
}

void GrowRegion(IntPoint seed, IntRect bounds, ByteImage& visited, ByteImage& labels,
                uint8_t label, std::vector<Point2d>& pixels, GrowthStack& stack) {
  uint8_t* const labelBlock = labels.Block();
  // Room for a large region is reserved up front, which costs no memory
  // until written; the list is resized in doubling steps within it, so
  // that it does not move, and its end is kept in locals between the steps.
  size_t taken = pixels.size();
  const size_t boundsArea = size_t(bounds.x1 - bounds.x0) * size_t(bounds.y1 - bounds.y0);
  pixels.reserve(taken + std::min(boundsArea, kReservedPixels));
  pixels.resize(std::min(pixels.capacity(), taken + kFirstPixelChunk));
  Point2d* out = pixels.data();
  size_t room = pixels.size();
  Grow(seed, bounds, visited.Block(), visited.rowLength, stack, [&](int32_t x, int32_t y, ptrdiff_t at) {
    labelBlock[at] = label;
    if (taken == room) {
      // Beyond the reserved room the list moves (a region of millions of
      // pixels).
      pixels.resize(taken == pixels.capacity() ? 2 * taken : std::min(pixels.capacity(), 2 * taken));
      out = pixels.data();
      room = pixels.size();
    }
    out[taken++] = Point2d{double(x), double(y)};
  });
  pixels.resize(taken);
}

void LabelRegion(IntPoint seed, IntRect bounds, ByteImage& visited, ByteImage& labels,
                 uint8_t label, std::vector<uint64_t>& spans, WatchedPixels& watched) {
  // The pending run starts, first in first out, so that the fill spreads as
  // a wave and reaches the watched windows early. A ring of a power-of-two
  // size holds them (only the wave front is pending at a time), kept in
  // locals over the vector's storage, as the byte stores would otherwise
  // force reloads of its pointers.
  if (spans.size() < kFirstRingCells) spans.resize(kFirstRingCells);
  uint64_t* ring = spans.data();
  size_t mask = spans.size() - 1, head = 0, tail = 0;
  const auto push = [&](int32_t x, int32_t y) {
    if (tail - head == mask + 1) {
      std::vector<uint64_t> larger(2 * (mask + 1));
      for (size_t i = head; i != tail; ++i) larger[i - head] = ring[i & mask];
      spans.swap(larger);
      ring = spans.data();
      mask = spans.size() - 1;
      tail -= head;
      head = 0;
    }
    ring[tail++ & mask] = Pack(x, y);
  };
  const int32_t xLow = bounds.x0, xEnd = bounds.x1, rowLength = visited.rowLength;
  push(seed.x, seed.y);
  while (head != tail && watched.unlabelled != 0) {
    const uint64_t q = ring[head++ & mask];
    const int32_t x = int32_t(uint32_t(q)), y = int32_t(uint32_t(q >> 32));
    uint8_t* const marks = visited.rows[y];
    if (marks[x] != 0) continue;  // taken by another run since it was pushed
    const int32_t left = LastMarked(marks, xLow, x) + 1;
    const int32_t right = FirstWithMark(marks, x + 1, xEnd, 1);  // one past the run
    watched.unlabelled -= WatchedInRun(watched, y, left, right);
    FillBytes(marks + left, 1, right - left);
    FillBytes(labels.rows[y] + left, label, right - left);
    // Rows above and below, from one column left of the run to one right.
    const int32_t from = std::max(left - 1, xLow), to = std::min(right + 1, xEnd);
    for (const int32_t ny : {y - 1, y + 1}) {
      if (ny < bounds.y0 || ny >= bounds.y1) continue;
      const uint8_t* const row = visited.rows[ny];
      // Eight marks at a time: a byte starts a run when it is unclaimed and
      // the one before it (in this range) is not.
      uint64_t carry = 0;
      for (int32_t i = from; i < to; i += 8) {
        const uint64_t open = UnclaimedBytes(row, i, std::min(8, to - i), rowLength);
        uint64_t starts = open & ~((open << 8) | carry);
        carry = open >> 56;
        for (; starts != 0; starts &= starts - 1) push(i + std::countr_zero(starts) / 8, ny);
      }
    }
  }
}

int32_t CollectSeedRegions(const SmearContext& context, const ByteImage& edgeMap,
                           IntPoint firstPoint, int32_t windowMode, ByteImage& visited,
                           ByteImage& labels, std::vector<RegionRecord>& firstRecords,
                           RegionPixelLists& regions) {
  firstRecords.clear();
  regions.seeds.clear();
  regions.edgeMap = &edgeMap;
  regions.visited = &visited;
  regions.labels = &labels;
  regions.bounds = IntRect{0, 0, context.roiWidth, context.roiHeight};
  ResetSeedImages(edgeMap, visited, labels);

  const int32_t mode = context.hasPath ? kContinuationMode : windowMode;
  const IntRect window =
      SearchWindow(firstPoint.x, firstPoint.y, mode, context.roiWidth, context.roiHeight);
  if (IsNoWindow(window)) return kMorvendEmptyWindow;

  WatchedPixels watched = Watch(
      edgeMap, window,
      SearchWindow(context.roiStrokeEnd.x, context.roiStrokeEnd.y, windowMode, context.roiWidth,
                   context.roiHeight));
  int32_t labelCount = 0;
  for (int32_t y = window.y0; y < window.y1 && labelCount < kMaxRegionLabel; ++y) {
    const uint8_t* edgeRow = edgeMap.rows[y];
    const uint8_t* markRow = visited.rows[y];
    for (int32_t x = window.x0; x < window.x1; ++x) {
      if (edgeRow[x] != kEdgePixel || markRow[x] != 0) continue;
      ++labelCount;
      regions.seeds.push_back(IntPoint{x, y});
      LabelRegion(IntPoint{x, y}, regions.bounds, visited, labels, uint8_t(labelCount),
                  regions.spans, watched);
      if (labelCount == kMaxRegionLabel) break;
    }
  }
  if (labelCount == 0) return kMorvendNoContour;

  NearestByLabel nearest;
  FindNearestByLabel(labels, window, firstPoint, nearest);
  firstRecords.reserve(size_t(labelCount));
  for (int32_t k = 1; k <= labelCount; ++k) firstRecords.push_back(nearest.Record(k));
  return kMorvendOk;
}

void GrowRegionPixels(RegionPixelLists& regions, int32_t label, std::vector<Point2d>& pixels) {
  pixels.clear();
  ResetSeedImages(*regions.edgeMap, *regions.visited, *regions.labels);
  GrowRegion(regions.seeds[size_t(label) - 1], regions.bounds, *regions.visited, *regions.labels,
             uint8_t(label), pixels, regions.stack);
}

void GrowRegionMembers(RegionPixelLists& regions, int32_t label, Point2d anchor, ChosenRegion& region) {
  ResetSeedImages(*regions.edgeMap, *regions.visited, *regions.labels);
  region = ChosenRegion{};
  ByteImage& labels = *regions.labels;
  region.labels = labels;
  region.label = uint8_t(label);
  region.seed = regions.seeds[size_t(label) - 1];
  region.bounds = regions.bounds;
  // The pixels of the block around the anchor are flagged in the cleared
  // label image, so that the growth notes a pixel's number only where the
  // byte it is about to label is not 0: one test a pixel. The block lies
  // within the bounds only in part near their edges.
  constexpr int32_t kHalf = kGrowthOrderSide / 2;
  const IntPoint origin{int32_t(std::floor(anchor.x)) - kHalf, int32_t(std::floor(anchor.y)) - kHalf};
  region.orderOrigin = origin;
  for (auto& row : region.order) std::fill(std::begin(row), std::end(row), kNotInRegion);
  const IntRect& b = region.bounds;
  const int32_t bx0 = std::max(origin.x, b.x0), bx1 = std::min(origin.x + kGrowthOrderSide, b.x1);
  const int32_t by0 = std::max(origin.y, b.y0), by1 = std::min(origin.y + kGrowthOrderSide, b.y1);
  const uint8_t value = region.label;
  const uint8_t watched = value == 1 ? 2 : 1;  // any byte but 0 and the label
  for (int32_t y = by0; y < by1; ++y)
    for (int32_t x = bx0; x < bx1; ++x) labels.rows[y][x] = watched;

  uint8_t* const labelBlock = labels.Block();
  size_t count = 0;
  Grow(region.seed, region.bounds, regions.visited->Block(), regions.visited->rowLength, regions.stack,
       [&](int32_t x, int32_t y, ptrdiff_t at) {
         if (labelBlock[at] != 0) [[unlikely]]
           region.order[y - origin.y][x - origin.x] = count;
         labelBlock[at] = value;
         ++count;
       });
  region.pixelCount = count;
  // Flags the growth did not reach go; then the box of what it labelled.
  for (int32_t y = by0; y < by1; ++y)
    for (int32_t x = bx0; x < bx1; ++x)
      if (labels.rows[y][x] != value) labels.rows[y][x] = 0;
  const RegionBox box = BoxOfLabel(labels, value);
  region.minX = box.minX, region.minY = box.minY, region.maxX = box.maxX, region.maxY = box.maxY;
}

std::vector<Point2d> RegionPoints(const ChosenRegion& region) {
  std::vector<Point2d> points;
  if (!region.Exists()) return points;
  // The region's pixels are the only ones open to the growth: from its
  // seed it takes them in the order it took them over the edge map.
  const uint8_t* labels = region.labels.Block();
  std::vector<uint8_t> marks(PixelCount(region.labels));
  for (size_t i = 0; i < marks.size(); ++i) marks[i] = labels[i] == region.label ? 0 : 1;
  points.reserve(region.pixelCount);
  GrowthStack stack;
  Grow(region.seed, region.bounds, marks.data(), region.labels.rowLength, stack,
       [&](int32_t x, int32_t y, ptrdiff_t) { points.push_back(Point2d{double(x), double(y)}); });
  return points;
}

}  // namespace morvend
