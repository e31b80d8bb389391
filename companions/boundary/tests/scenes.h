// Small planes for the detector's tests.
#ifndef BOUNDARY_TESTS_SCENES_H
#define BOUNDARY_TESTS_SCENES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "plane.h"

namespace boundary::test {

// A byte plane of w x h from value(x, y), rounded and clamped.
inline std::vector<uint8_t> Bytes(int32_t w, int32_t h, const std::function<double(int32_t, int32_t)>& value) {
  std::vector<uint8_t> out(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      out[size_t(y) * size_t(w) + size_t(x)] = uint8_t(std::lround(std::clamp(value(x, y), 0.0, 255.0)));
  return out;
}

// A vertical step of `contrast` at column `at`: 100 left of it.
inline double Step(int32_t x, int32_t at, double contrast) { return x < at ? 100 : 100 + contrast; }

// Stripes of `contrast`, two pixels each, at 45 degrees: a fine texture
// with the same mean on both sides of any line.
inline double Stripes(int32_t x, int32_t y, double contrast) { return ((x + y) / 2) % 2 ? 100 + contrast : 100; }

// Blocks of 3 x 3 pixels, each 100 or 100 + contrast at random (fixed by
// the block): a fine texture whose two sides are alike at a larger scale.
inline double Speckle(int32_t x, int32_t y, double contrast) {
  uint32_t h = uint32_t(x / 3) * 73856093u ^ uint32_t(y / 3) * 19349663u;
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  return h & 1u ? 100 + contrast : 100;
}

// A chain map from rows of text: '#' on, anything else off.
inline BytePlane MapOf(const std::vector<const char*>& rows) {
  BytePlane out(int32_t(std::strlen(rows[0])), int32_t(rows.size()));
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) out.At(x, y) = rows[size_t(y)][x] == '#' ? 1 : 0;
  return out;
}

// A map as rows of text, '#' on and '.' off, and rows of text as such.
inline std::vector<std::string> Rows(const BytePlane& map) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < map.height; ++y) {
    std::string row;
    for (int32_t x = 0; x < map.width; ++x) row += map.At(x, y) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}
inline std::vector<std::string> Rows(const std::vector<const char*>& text) { return {text.begin(), text.end()}; }

}  // namespace boundary::test

#endif
