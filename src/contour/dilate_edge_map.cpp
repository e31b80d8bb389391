#include "contour/dilate_edge_map.h"

#include <cstring>
#include <vector>

namespace morvend {
namespace {

NeighbourhoodTable MakeDilationTable() {
  NeighbourhoodTable table;
  table.fill(1);
  table[0] = 0;
  return table;
}

// Bits 0, 1, 2: bit 0 of the pixels of rows y - 1, y, y + 1 in one column,
// so that a code is (column x - 1) | (column x) << 3 | (column x + 1) << 6.
void ColumnBits(const uint8_t* above, const uint8_t* row, const uint8_t* below, int32_t width,
                uint8_t* bits) {
  for (int32_t x = 0; x < width; ++x)
    bits[x] = uint8_t((above[x] & 1) | (row[x] & 1) << 1 | (below[x] & 1) << 2);
}

// A table that only tells an empty neighbourhood from the others (the
// dilation table is one) needs no code: whether any of the three columns has
// a bit decides, and that loop vectorises.
bool OnlyEmptinessMatters(const NeighbourhoodTable& table) {
  for (size_t code = 2; code < table.size(); ++code)
    if (table[code] != table[1]) return false;
  return true;
}

}  // namespace

const NeighbourhoodTable& DilationTable() {
  static const NeighbourhoodTable table = MakeDilationTable();
  return table;
}

uint16_t NeighbourhoodCode(const ByteImage& image, int32_t y, int32_t x) {
  static constexpr uint16_t kWeights[3][3] = {{1, 8, 64}, {2, 16, 128}, {4, 32, 256}};
  uint16_t code = 0;
  for (int32_t dy = -1; dy <= 1; ++dy)
    for (int32_t dx = -1; dx <= 1; ++dx)
      if (image.rows[y + dy][x + dx] & 1) code = uint16_t(code + kWeights[dy + 1][dx + 1]);
  return code;
}

void DilateEdgeMap(const ByteImage& source, const NeighbourhoodTable& table,
                   ByteImage& destination) {
  const int32_t width = source.rowLength, height = source.rowCount;
  // Interior pixels are all written below; clearing them first would only
  // cost another pass.
  if (width < 3 || height < 3) {
    std::memset(destination.Block(), 0, size_t(width) * size_t(height));
    return;
  }
  std::memset(destination.rows[0], 0, size_t(width));
  std::memset(destination.rows[height - 1], 0, size_t(width));

  const bool emptinessOnly = OnlyEmptinessMatters(table);
  const uint8_t whenEmpty = uint8_t(-table[0]);
  const uint8_t whenSet = uint8_t(-table[1]);
  std::vector<uint8_t> bits(static_cast<size_t>(width));
  for (int32_t y = 1; y < height - 1; ++y) {
    ColumnBits(source.rows[y - 1], source.rows[y], source.rows[y + 1], width, bits.data());
    uint8_t* out = destination.rows[y];
    const uint8_t* b = bits.data();
    out[0] = 0;
    out[width - 1] = 0;
    if (emptinessOnly) {
      for (int32_t x = 1; x < width - 1; ++x)
        out[x] = (b[x - 1] | b[x] | b[x + 1]) != 0 ? whenSet : whenEmpty;
    } else {
      for (int32_t x = 1; x < width - 1; ++x)
        out[x] = uint8_t(-table[b[x - 1] | b[x] << 3 | b[x + 1] << 6]);
    }
  }
}

}  // namespace morvend
