#include "map_closing.h"

#include <algorithm>
#include <vector>

namespace boundary {
namespace {

// out[x] |= in[x] (grow) or out[x] &= in[x] (shrink) for x < w: vector
// code, the two rows never being one (a function of its own: inlined, the
// compiler fuses two calls into one loop that is not vector code).
[[gnu::noinline]] void Combine(uint8_t* __restrict out, const uint8_t* __restrict in, int32_t w, bool grow) {
  if (grow)
    for (int32_t x = 0; x < w; ++x) out[x] |= in[x];
  else
    for (int32_t x = 0; x < w; ++x) out[x] &= in[x];
}

// The largest (grow) or smallest (shrink) value of `in` over `radius`
// pixels on either side along the row, over the part inside the row, into
// `out`; `padded` holds w + 2 radius bytes. The values are 0 and 1, so the
// largest is an or and the smallest an and; what lies outside the plane is
// the value that changes neither (0 for or, 1 for and): the closing neither
// adds a band along the plane's borders nor loses the gaps it closes there.
void FilterRow(const uint8_t* in, int32_t w, int32_t radius, bool grow, uint8_t* padded, uint8_t* out) {
  std::fill(padded, padded + radius, uint8_t(grow ? 0 : 1));
  std::fill(padded + radius + w, padded + 2 * radius + w, uint8_t(grow ? 0 : 1));
  std::copy(in, in + w, padded + radius);
  std::copy(padded, padded + w, out);
  for (int32_t d = 1; d <= 2 * radius; ++d) Combine(out, padded + d, w, grow);
}

// The rows of a square filter (rows, then columns) as they are asked for,
// from the top: each row filtered along x once into a ring of as many rows
// as the square is tall, so that neither the rows' nor the squares' plane
// is made.
class SquareRows {
 public:
  SquareRows(int32_t w, int32_t h, int32_t radius, bool grow)
      : w_(w), h_(h), radius_(radius), grow_(grow), padded_(size_t(w) + 2 * size_t(radius)),
        ring_(size_t(2 * radius + 1) * size_t(w)) {}

  // Row y of the square filter over the rows `source(y, out)` gives
  // (asked for from the top, each row once), into `out`.
  template <class Source>
  void Next(int32_t y, Source&& source, uint8_t* out) {
    for (; filtered_ <= std::min(h_ - 1, y + radius_); ++filtered_) {
      source(filtered_, column_.data());
      FilterRow(column_.data(), w_, radius_, grow_, padded_.data(), Slot(filtered_));
    }
    const int32_t first = std::max(0, y - radius_), last = std::min(h_ - 1, y + radius_);
    std::copy(Slot(first), Slot(first) + w_, out);
    for (int32_t ny = first + 1; ny <= last; ++ny) Combine(out, Slot(ny), w_, grow_);
  }

 private:
  uint8_t* Slot(int32_t y) { return ring_.data() + size_t(y % (2 * radius_ + 1)) * size_t(w_); }

  int32_t w_, h_, radius_;
  bool grow_;
  int32_t filtered_ = 0;
  std::vector<uint8_t> padded_, ring_, column_ = std::vector<uint8_t>(size_t(w_));
};

}  // namespace

BytePlane CloseSmallGaps(const BytePlane& map, int32_t radius) {
  // A closing keeps every pixel it is given: each one's square lay wholly in
  // the grown map.
  if (radius <= 0) return map;
  // The grown map row by row, each row shrunk as soon as it is made: one
  // plane, the closed map, is written.
  const int32_t w = map.width, h = map.height;
  SquareRows grown(w, h, radius, true), shrunk(w, h, radius, false);
  auto mapRow = [&](int32_t y, uint8_t* out) { std::copy(map.Row(y), map.Row(y) + w, out); };
  auto grownRow = [&](int32_t y, uint8_t* out) { grown.Next(y, mapRow, out); };
  BytePlane out(w, h, kUnset);
  for (int32_t y = 0; y < h; ++y) shrunk.Next(y, grownRow, out.Row(y));
  return out;
}

ResponsePlanes OpenEverywhere(ResponsePlanes responses) {
  // Without a branch, so that the compiler makes vector code of it.
  uint8_t* const a = responses.a.values.data();
  uint8_t* const b = responses.b.values.data();
  const size_t size = responses.a.values.size();
  for (size_t i = 0; i < size; ++i) {
    const uint8_t none = uint8_t((a[i] | b[i]) == 0);
    a[i] |= none, b[i] |= none;
  }
  return responses;
}

}  // namespace boundary
