#include "gradient_field.h"

#include <algorithm>

#include "binomial_smoothing.h"
#include "sse2_lanes.h"

namespace zembor {
namespace {

void Resize(GradientRow& row, int32_t width) {
  for (auto* v : {&row.dx, &row.dy, &row.topCrack, &row.leftCrack}) v->resize(size_t(width));
  row.magnitude2.resize(size_t(width));
}

inline int16_t Abs16(int16_t v) { return v < 0 ? int16_t(-v) : v; }

// One plane's row y from its rows above, at and below (each with its
// repeated end pixels at [-1] and [width]). With h the 1-2-1 sum along a row
// and v the 1-2-1 sum down a column, the Sobel derivatives are
// h(below) - h(above) and v(x + 1) - v(x - 1), and the crack derivatives
// h(at) - h(above) and v(x) - v(x - 1). The first plane writes the row;
// later ones replace the Sobel derivatives where their gradient is
// stronger (the earlier plane wins a tie) and raise the crack derivatives.
template <bool kFirst>
void PlaneRow(const uint8_t* __restrict up, const uint8_t* __restrict mid,
              const uint8_t* __restrict down, int32_t from, int32_t width, int16_t* __restrict dx,
              int16_t* __restrict dy, int32_t* __restrict magnitude2, int16_t* __restrict top,
              int16_t* __restrict left) {
  for (int32_t x = from; x < width; ++x) {
    const int16_t hUp = int16_t(up[x - 1] + 2 * up[x] + up[x + 1]);
    const int16_t hMid = int16_t(mid[x - 1] + 2 * mid[x] + mid[x + 1]);
    const int16_t hDown = int16_t(down[x - 1] + 2 * down[x] + down[x + 1]);
    const int16_t vLeft = int16_t(up[x - 1] + 2 * mid[x - 1] + down[x - 1]);
    const int16_t vMid = int16_t(up[x] + 2 * mid[x] + down[x]);
    const int16_t vRight = int16_t(up[x + 1] + 2 * mid[x + 1] + down[x + 1]);
    const int16_t gx = int16_t(vRight - vLeft), gy = int16_t(hDown - hUp);
    const int16_t t = Abs16(int16_t(hMid - hUp)), l = Abs16(int16_t(vMid - vLeft));
    const int32_t m = int32_t(gx) * gx + int32_t(gy) * gy;
    if constexpr (kFirst) {
      dx[x] = gx, dy[x] = gy, magnitude2[x] = m, top[x] = t, left[x] = l;
    } else {
      // Selected with a mask: the compiler keeps a select of int16 lanes
      // under an int32 comparison out of its vector code.
      const int16_t keep = int16_t(-int16_t(m > magnitude2[x]));
      dx[x] = int16_t((gx & keep) | (dx[x] & ~keep));
      dy[x] = int16_t((gy & keep) | (dy[x] & ~keep));
      magnitude2[x] = std::max(m, magnitude2[x]);
      top[x] = std::max(top[x], t);
      left[x] = std::max(left[x], l);
    }
  }
}

// Pixels x ... x + 7 of one plane, as PlaneRow computes them: all sums fit
// in 16 bits (at most 1020), the squared magnitudes come from one
// multiply-add of (gx, gy) pairs.
struct EightGradients {
  __m128i gx, gy, m0, m1, top, left;  // m0, m1: the first and last four magnitudes
};

inline __m128i OneTwoOne(__m128i a, __m128i b, __m128i c) {
  return _mm_add_epi16(_mm_add_epi16(a, c), _mm_add_epi16(b, b));
}

inline void Store(int16_t* p, __m128i value) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), value); }

// Sixteen bytes from p widened to 16-bit lanes: the first eight, the last eight.
struct Widened {
  __m128i low, high;
};
inline Widened Widen16(const uint8_t* p) {
  const __m128i bytes = LoadLanes(p), zero = _mm_setzero_si128();
  return {_mm_unpacklo_epi8(bytes, zero), _mm_unpackhi_epi8(bytes, zero)};
}

// a + 2 b + c of sixteen columns, stored at out.
inline void StoreOneTwoOne(const Widened& a, const Widened& b, const Widened& c, int16_t* out) {
  Store(out, OneTwoOne(a.low, b.low, c.low));
  Store(out + 8, OneTwoOne(a.high, b.high, c.high));
}

// One plane's column sums v = up + 2 mid + down of columns -1 ... width of a
// row, sixteen at a time (bytes up to column width + 15 are read: the rows
// are padded).
void ColumnRow(const uint8_t* up, const uint8_t* mid, const uint8_t* down, int32_t width, int16_t* v) {
  for (int32_t j = 0; j < width + 2; j += 16) StoreOneTwoOne(Widen16(up + j - 1), Widen16(mid + j - 1), Widen16(down + j - 1), v + j);
}

// A smoothed row's sums h = 1-2-1 along it, columns 0 ... width - 1 (and a
// little past, to a multiple of sixteen).
void RowSums(const uint8_t* row, int32_t width, int16_t* h) {
  for (int32_t x = 0; x < width; x += 16) StoreOneTwoOne(Widen16(row + x - 1), Widen16(row + x), Widen16(row + x + 1), h + x);
}

// Pixels x ... x + 7 from the column sums v (index 0 is column -1) and the
// row sums above, at and below (index 0 is column 0): gx = v(x + 1) -
// v(x - 1), left = |v(x) - v(x - 1)|, gy = h(below) - h(above) and top =
// |h(at) - h(above)|. Each sum is made once and read three times.
inline EightGradients PlaneEight(const int16_t* v, const int16_t* hUp, const int16_t* hMid, const int16_t* hDown,
                                 int32_t x) {
  const __m128i vl = LoadLanes(v + x), vc = LoadLanes(v + x + 1), vr = LoadLanes(v + x + 2);
  const __m128i above = LoadLanes(hUp + x);
  EightGradients g;
  g.gx = _mm_sub_epi16(vr, vl), g.gy = _mm_sub_epi16(LoadLanes(hDown + x), above);
  g.top = AbsLanes(_mm_sub_epi16(LoadLanes(hMid + x), above));
  g.left = AbsLanes(_mm_sub_epi16(vc, vl));
  const __m128i lo = _mm_unpacklo_epi16(g.gx, g.gy), hi = _mm_unpackhi_epi16(g.gx, g.gy);
  g.m0 = _mm_madd_epi16(lo, lo), g.m1 = _mm_madd_epi16(hi, hi);
  return g;
}

// Where a row's outputs go, as plain pointers: the vector stores may
// alias anything, and pointers read through the row's vectors would be
// read again after each of them.
struct RowOut {
  int16_t *dx, *dy, *top, *left;
  int32_t* magnitude2;
};

// Pixels x ... x + 7 of the row over every plane at once; plane c's column
// sums and row sums above, at and below are sums[4 c] ... sums[4 c + 3].
// kPlanes > 0 fixes the count at compile time (the loop over the planes
// unrolled); 0 reads planeCount.
template <int32_t kPlanes>
inline void EightPixels(const int16_t* const* sums, int32_t planeCount, int32_t x, const RowOut& out) {
  if constexpr (kPlanes > 0) planeCount = kPlanes;
  auto plane = [&](int32_t c) {
    const int16_t* const* p = sums + 4 * c;
    return PlaneEight(p[0], p[1], p[2], p[3], x);
  };
  EightGradients best = plane(0);
  for (int32_t c = 1; c < planeCount; ++c) {
    const EightGradients g = plane(c);
    // The earlier plane wins a tie.
    const __m128i keep0 = _mm_cmpgt_epi32(g.m0, best.m0), keep1 = _mm_cmpgt_epi32(g.m1, best.m1);
    const __m128i keep = _mm_packs_epi32(keep0, keep1);
    best.gx = Select(keep, g.gx, best.gx), best.gy = Select(keep, g.gy, best.gy);
    best.m0 = Select(keep0, g.m0, best.m0), best.m1 = Select(keep1, g.m1, best.m1);
    best.top = _mm_max_epi16(best.top, g.top), best.left = _mm_max_epi16(best.left, g.left);
  }
  Store(out.dx + x, best.gx);
  Store(out.dy + x, best.gy);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.magnitude2 + x), best.m0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out.magnitude2 + x + 4), best.m1);
  Store(out.top + x, best.top);
  Store(out.left + x, best.left);
}

// Whole blocks of eight of a row; returns where the single pixels take
// over. The sums' pointers are copied first, so that they stay in
// registers across the stores.
template <int32_t kPlanes>
int32_t EightsOfRow(const int16_t* const* planeSums, int32_t planeCount, int32_t width, const RowOut& out) {
  constexpr int32_t kHeld = kPlanes > 0 ? kPlanes : 1;
  const int16_t* sums[size_t(4 * kHeld)];
  if constexpr (kPlanes > 0)
    for (int32_t i = 0; i < 4 * kPlanes; ++i) sums[i] = planeSums[i];
  const int16_t* const* from = kPlanes > 0 ? sums : planeSums;
  const RowOut to = out;
  int32_t x = 0;
  for (; x + 8 <= width; x += 8) EightPixels<kPlanes>(from, planeCount, x, to);
  return x;
}

}  // namespace

ColourGradient::ColourGradient(uint8_t* const* planes, int32_t planeCount, int32_t width,
                               int32_t height, int32_t radius)
    : width_(width), height_(height), planeCount_(planeCount), stride_(size_t(width) + 2),
      rows_(size_t(planeCount) * kSlots * stride_ + kRowPadding),
      rowSums_(size_t(planeCount) * kSlots * HStride()), columns_(size_t(planeCount) * ColumnStride()),
      planeSums_(4 * size_t(planeCount)), ups_(size_t(planeCount)), mids_(ups_.size()),
      downs_(ups_.size()) {
  smoothers_.reserve(size_t(planeCount));
  for (int32_t c = 0; c < planeCount; ++c) smoothers_.emplace_back(planes[c], width, height, radius);
}

void ColourGradient::Smooth(int32_t y) {
  const int32_t slot = y % kSlots;
  if (held_[slot] == y) return;
  for (int32_t c = 0; c < planeCount_; ++c) {
    uint8_t* row = rows_.data() + (size_t(c) * kSlots + size_t(slot)) * stride_;
    smoothers_[size_t(c)].SmoothRow(y, row + 1);
    row[0] = row[1];
    row[size_t(width_) + 1] = row[width_];
    RowSums(row + 1, width_, RowSumsAt(c, slot));
  }
  held_[slot] = y;
}

void ColourGradient::Row(int32_t y, GradientRow& row) {
  Resize(row, width_);
  const int32_t up = std::max(y - 1, 0), down = std::min(y + 1, height_ - 1);
  for (int32_t r : {up, y, down}) Smooth(r);
  for (int32_t c = 0; c < planeCount_; ++c) {
    const uint8_t* plane = rows_.data() + size_t(c) * kSlots * stride_ + 1;
    ups_[size_t(c)] = plane + size_t(up % kSlots) * stride_;
    mids_[size_t(c)] = plane + size_t(y % kSlots) * stride_;
    downs_[size_t(c)] = plane + size_t(down % kSlots) * stride_;
  }
  for (int32_t c = 0; c < planeCount_; ++c) {
    int16_t* v = columns_.data() + size_t(c) * ColumnStride();
    const size_t i = size_t(c);
    ColumnRow(ups_[i], mids_[i], downs_[i], width_, v);
    const int16_t** sums = planeSums_.data() + 4 * i;
    sums[0] = v, sums[1] = RowSumsAt(c, up % kSlots), sums[2] = RowSumsAt(c, y % kSlots), sums[3] = RowSumsAt(c, down % kSlots);
  }
  // Eight pixels read column sums x - 1 ... x + 8, the last one the repeated end.
  const int16_t* const* sums = planeSums_.data();
  const RowOut out{row.dx.data(), row.dy.data(), row.topCrack.data(), row.leftCrack.data(), row.magnitude2.data()};
  int32_t x = 0;
  switch (planeCount_) {
    case 1: x = EightsOfRow<1>(sums, 1, width_, out); break;
    case 3: x = EightsOfRow<3>(sums, 3, width_, out); break;
    default: x = EightsOfRow<0>(sums, planeCount_, width_, out);
  }
  for (int32_t c = 0; c < planeCount_; ++c) {
    const size_t i = size_t(c);
    if (c == 0)
      PlaneRow<true>(ups_[i], mids_[i], downs_[i], x, width_, row.dx.data(), row.dy.data(),
                     row.magnitude2.data(), row.topCrack.data(), row.leftCrack.data());
    else
      PlaneRow<false>(ups_[i], mids_[i], downs_[i], x, width_, row.dx.data(), row.dy.data(),
                      row.magnitude2.data(), row.topCrack.data(), row.leftCrack.data());
  }
}

}  // namespace zembor
