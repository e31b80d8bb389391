#include "chains.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "band_candidates.h"
#include "chain_rings.h"
#include "ridge_seeds.h"

namespace boundary {
namespace {

// Every pass here works on the chain pixels, a few per cent of the plane
// (ForEachSet, ForEachWithNeighbours), and touches little else.

// The 8-connected piece of open pixels joined to `seed` (taken already), in
// a plane whose border is never open, so that no neighbour needs a bounds
// check (`offsets`: the eight neighbours' offsets in it): every one taken
// (no longer open) and listed in `piece` from the seed on; returns how many.
// Every neighbour is listed and counted only when it was open, so that
// there is no branch.
size_t Flood(uint8_t* isOpen, const ptrdiff_t (&offsets)[8], size_t seed, PlaneVector<size_t>& piece) {
  size_t* listed = piece.data();
  listed[0] = seed;
  size_t count = 1;
  for (size_t next = 0; next < count; ++next) {
    if (count + 8 > piece.size()) piece.resize(2 * piece.size()), listed = piece.data();
    const size_t q = listed[next];
#pragma GCC unroll 8
    for (int32_t k = 0; k < 8; ++k) {
      const size_t n = size_t(ptrdiff_t(q) + offsets[k]);
      const uint8_t take = isOpen[n];
      isOpen[n] = 0;
      listed[count] = n;
      count += take;
    }
  }
  return count;
}

// The indices of a plane `w` wide with a border of one pixel round it,
// never set: the floods' planes.
struct Bordered {
  explicit Bordered(int32_t w)
      : stride(w + 2), offsets{1, stride + 1, stride, stride - 1, -1, -stride - 1, -stride, -stride + 1} {}
  size_t Index(int32_t x, int32_t y) const { return size_t(y + 1) * size_t(stride) + size_t(x + 1); }
  ptrdiff_t stride;
  ptrdiff_t offsets[8];
};

// The set pixels of a plane in raster order, and the 8-connected pieces
// they form: a union over each pixel's neighbours on the left and above.
class Pieces {
 public:
  explicit Pieces(const BytePlane& on) : width_(on.width), rowStart_(size_t(std::max(on.height, 0)) + 1, 0) {
    ForEachSet(on, [&](int32_t, int32_t y, size_t i) {
      index_.push_back(int32_t(i));
      ++rowStart_[size_t(y) + 1];
    });
    for (size_t y = 1; y < rowStart_.size(); ++y) rowStart_[y] += rowStart_[y - 1];
    parent_.resize(index_.size());
    for (int32_t y = 0; y + 1 < int32_t(rowStart_.size()); ++y) {
      int32_t above = y > 0 ? rowStart_[size_t(y) - 1] : 0;
      const int32_t aboveEnd = y > 0 ? rowStart_[size_t(y)] : 0;
      for (int32_t s = rowStart_[size_t(y)]; s < rowStart_[size_t(y) + 1]; ++s) {
        // The new pixel's root is held as it goes, rather than walked to again.
        int32_t root = parent_[size_t(s)] = s;
        const int32_t i = index_[size_t(s)], x = i - y * width_;
        if (x > 0 && s > rowStart_[size_t(y)] && index_[size_t(s) - 1] == i - 1) root = JoinRoot(root, s - 1);
        // Above: the pixels at x - 1, x and x + 1 of the row before.
        const int32_t left = i - width_ - (x > 0 ? 1 : 0), right = i - width_ + (x + 1 < width_ ? 1 : 0);
        while (above < aboveEnd && index_[size_t(above)] < left) ++above;
        for (int32_t a = above; a < aboveEnd && index_[size_t(a)] <= right; ++a) root = JoinRoot(root, a);
      }
    }
  }

  // The piece of set pixel (x, y), -1 for a pixel that is not set.
  int32_t PieceAt(int32_t x, int32_t y) {
    const auto begin = index_.begin() + rowStart_[size_t(y)], end = index_.begin() + rowStart_[size_t(y) + 1];
    const auto at = std::lower_bound(begin, end, y * width_ + x);
    return at == end || *at != y * width_ + x ? -1 : Root(int32_t(at - index_.begin()));
  }
  // The number of pixels of each piece, by the piece's number.
  std::vector<int32_t> Sizes() {
    std::vector<int32_t> sizes(index_.size(), 0);
    for (size_t s = 0; s < index_.size(); ++s) ++sizes[size_t(Root(int32_t(s)))];
    return sizes;
  }

 private:
  int32_t Root(int32_t s) {
    while (parent_[size_t(s)] != s) s = parent_[size_t(s)] = parent_[size_t(parent_[size_t(s)])];
    return s;
  }
  // The piece of root `root` joined with that of `b`; returns the joined
  // piece's root (the smaller).
  int32_t JoinRoot(int32_t root, int32_t b) {
    b = Root(b);
    if (b == root) return root;
    parent_[size_t(std::max(root, b))] = std::min(root, b);
    return std::min(root, b);
  }

  int32_t width_;
  std::vector<int32_t> rowStart_;
  PlaneVector<int32_t> index_, parent_;
};

// Runs of set neighbours round the ring, a 4-neighbour gap between two
// diagonal neighbours counting as a gap: the number of branches that meet
// at the pixel.
constexpr int32_t Branches(uint32_t ring) {
  int32_t runs = 0;
  for (int32_t k = 0; k < 8; ++k)
    if ((ring >> k & 1u) && !(ring >> ((k + 7) % 8) & 1u)) ++runs;
  return runs;
}

// The 8-connected pieces that the set neighbours of the ring form without
// the pixel itself: a side neighbour touches the ring cells one and two
// steps round, a corner neighbour only those one step round.
constexpr int32_t RingPieces(uint32_t ring) {
  int32_t parent[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  auto root = [&](int32_t k) {
    while (parent[k] != k) k = parent[k];
    return k;
  };
  for (int32_t k = 0; k < 8; ++k) {
    if (!(ring >> k & 1u)) continue;
    for (int32_t step = 1; step <= (k % 2 == 0 ? 2 : 1); ++step) {
      const int32_t j = (k + step) % 8;
      if ((ring >> j & 1u) && (step == 1 || j % 2 == 0)) parent[root(j)] = root(k);
    }
  }
  int32_t pieces = 0;
  for (int32_t k = 0; k < 8; ++k)
    if ((ring >> k & 1u) && root(k) == k) ++pieces;
  return pieces;
}

constexpr int32_t Count(uint32_t ring) {
  int32_t n = 0;
  for (; ring; ring &= ring - 1) ++n;
  return n;
}

// Two neighbours, one beside and one above or below, or three or more that
// touch each other without the pixel: it only rounds a corner or thickens
// the chain. Ends and pixels that join pieces stay.
constexpr bool Thickens(uint32_t ring) {
  const int32_t count = Count(ring);
  const bool corner = count == 2 && (ring & 0x55u) == ring;
  return (corner || count >= 3) && RingPieces(ring) == 1;
}

// Both answers for every ring, worked out once.
struct RingTable {
  std::array<uint8_t, 256> keeps{};  // 0 where the pixel thickens, else all bits
  std::array<uint8_t, 256> branches{};
};

constexpr RingTable MakeRingTable() {
  RingTable t;
  for (uint32_t ring = 0; ring < 256; ++ring)
    t.keeps[ring] = Thickens(ring) ? 0 : 0xff, t.branches[ring] = uint8_t(Branches(ring));
  return t;
}

constexpr RingTable kRings = MakeRingTable();

// The ring bits of a pixel at (dx, dy) from a junction whose neighbours
// lie within one pixel of the junction (its own ring, and the junction).
constexpr std::array<uint8_t, 25> MakeJunctionRings() {
  std::array<uint8_t, 25> rings{};
  for (int32_t dy = -2; dy <= 2; ++dy)
    for (int32_t dx = -2; dx <= 2; ++dx)
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = dx + kNeighbourX[k], ny = dy + kNeighbourY[k];
        if (nx >= -1 && nx <= 1 && ny >= -1 && ny <= 1) rings[size_t((dy + 2) * 5 + dx + 2)] |= uint8_t(1u << k);
      }
  return rings;
}

constexpr std::array<uint8_t, 25> kJunctionRings = MakeJunctionRings();

inline uint32_t JunctionRing(int32_t dx, int32_t dy) {
  return dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2 ? kJunctionRings[size_t((dy + 2) * 5 + dx + 2)] : 0;
}

// The pixels that end a chain, that three branches may meet at, and that
// may thicken a chain (Thickens).
constexpr NeighbourFilter kEnds{1, 1, false}, kJunctions{3, 8, false}, kMayThicken{3, 8, true};

}  // namespace

BytePlane TraceChains(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, int32_t minimumLength) {
  const int32_t w = ridges.width, h = ridges.height;
  // The floods run on planes with a border of one pixel that is never set:
  // `open` holds the ridge pixels at or above the low threshold that no
  // flood has taken yet, `kept` the pixels taken.
  const Bordered bordered(w);
  BytePlane open(w + 2, h + 2), kept(w + 2, h + 2);
  const float low = LeastFloatAtOrAbove(t.low);
  const float* const s = strength.values.data();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* ridge = ridges.Row(y);
    const float* sy = strength.Row(y);
    uint8_t* o = open.Row(y + 1) + 1;
    for (int32_t x = 0; x < w; ++x) o[x] = uint8_t((ridge[x] != 0) & (sy[x] >= low));
  }
  // Each flood takes the whole 8-connected piece of open pixels round its
  // seed; with the high threshold at or above the low one, the floods are
  // the pieces of the kept map, and a piece too short is taken out again at
  // once.
  const bool floodsArePieces = t.high >= t.low;
  uint8_t* const isOpen = open.values.data();
  uint8_t* const keep = kept.values.data();
  PlaneVector<size_t> piece(64);
  // The seeds: ridge pixels not under the high threshold.
  ForEachSetNotUnder(ridges, strength, LeastFloatAtOrAbove(t.high), [&](int32_t seedX, int32_t seedY, size_t seed) {
    const size_t p = bordered.Index(seedX, seedY);
    // A seed at or above the low threshold that is no longer open lies in a
    // piece taken before; one under it is kept alone, with its open
    // neighbours.
    const bool seedOpens = s[seed] >= low;
    if (seedOpens ? !isOpen[p] : keep[p] != 0) return;
    isOpen[p] = 0;
    const size_t count = Flood(isOpen, bordered.offsets, p, piece);
    // A piece taken out is open again, as it was before the flood.
    const bool shorn = floodsArePieces && int64_t(count) < int64_t(minimumLength);
    for (size_t i = 0; i < count; ++i) keep[piece[i]] = !shorn;
    if (shorn)
      for (size_t i = 0; i < count; ++i) isOpen[piece[i]] = i > 0 || seedOpens;
  });
  BytePlane out(w, h, kUnset);
  for (int32_t y = 0; y < h; ++y) std::memcpy(out.Row(y), kept.Row(y + 1) + 1, size_t(w));
  if (floodsArePieces || minimumLength <= 1) return out;
  Pieces pieces(out);
  const std::vector<int32_t> sizes = pieces.Sizes();
  BytePlane shorn = out;
  ForEachSet(out, [&](int32_t x, int32_t y, size_t i) {
    if (sizes[size_t(pieces.PieceAt(x, y))] < minimumLength) shorn.values[i] = 0;
  });
  return shorn;
}

BytePlane ThinChains(const BytePlane& chains) { return ThinChains(BytePlane(chains)); }

BytePlane ThinChains(BytePlane&& chains) {
  BytePlane out = std::move(chains);
  // One sweep in raster order, each pixel read against the pixels the sweep
  // has left. The sweep only takes pixels away, so that a pixel whose ring
  // has neither three neighbours nor a corner keeps neither until its turn,
  // and stays: so the sweep may pick the pixels it visits from the plane as
  // it goes rather than from a copy of it as it came, with the same result.
  uint8_t* const o = out.values.data();
  ForEachWithNeighbours(out, kMayThicken, [&](int32_t x, int32_t y, size_t i) { o[i] &= kRings.keeps[Ring(out, x, y)]; });
  return out;
}

BytePlane ExtendChainEnds(const BytePlane& chains, const FloatPlane& strength, int32_t reach, double floor) {
  BytePlane out = chains;
  std::vector<size_t> walked;
  ForEachWithNeighbours(chains, kEnds, [&](int32_t x, int32_t y, size_t) {
    const uint32_t ring = Ring(chains, x, y);
    // The way the chain points: from its one neighbour through the end.
    int32_t heading = (__builtin_ctz(ring) + 4) % 8, cx = x, cy = y;
    walked.clear();
    bool met = false;
    for (int32_t step = 0; step < reach && !met; ++step) {
      int32_t best = -1;
      float bestStrength = -1;
      for (int32_t turn = -1; turn <= 1; ++turn) {
        const int32_t k = (heading + turn + 8) % 8, nx = cx + kNeighbourX[k], ny = cy + kNeighbourY[k];
        if (nx <= 0 || ny <= 0 || nx + 1 >= strength.width || ny + 1 >= strength.height) continue;
        // A chain pixel ahead ends the walk there.
        if (chains.At(nx, ny)) {
          best = k, met = true;
          break;
        }
        if (strength.At(nx, ny) > bestStrength) bestStrength = strength.At(nx, ny), best = k;
      }
      if (best < 0 || (!met && bestStrength < floor)) break;
      heading = best, cx += kNeighbourX[best], cy += kNeighbourY[best];
      if (!met) walked.push_back(chains.Index(cx, cy));
    }
    if (met)
      for (size_t i : walked) out.values[i] = 1;
  });
  return out;
}

namespace {

// WidenAlongStrength with one bar for every pixel (no share of the chain's
// own strength): a pixel joins in ring r + 1 when it passes the bar and
// touches one that joined by ring r, whichever front pixel reached it
// first; so each ring is the rings before it dilated by one pixel through
// the pixels that pass, plane by plane. The bands cover about a third of a
// photograph: rows of bytes the compiler turns into vector code do that in
// a fraction of the time a front of pixels takes.
BytePlane WidenUniformly(const BytePlane& chains, const FloatPlane& strength, int32_t radius, float bar) {
  const int32_t w = chains.width, h = chains.height;
  BytePlane out = chains;
  if (w < 3 || h < 3) return out;
  std::vector<uint8_t> passes(static_cast<size_t>(w)), grown(chains.values.size()), before;
  for (size_t i = 0; i < grown.size(); ++i) grown[i] = chains.values[i] != 0;
  for (int32_t ring = 0; ring < radius; ++ring) {
    before = grown;
    bool added = false;
    for (int32_t y = 1; y + 1 < h; ++y) {
      const float* s = strength.Row(y);
      const uint8_t *up = before.data() + size_t(y - 1) * size_t(w), *row = up + w, *down = row + w;
      uint8_t* g = grown.data() + size_t(y) * size_t(w);
      uint8_t any = 0;
      for (int32_t x = 1; x + 1 < w; ++x) passes[size_t(x)] = !(s[x] < bar);
      for (int32_t x = 1; x + 1 < w; ++x) {
        const uint8_t near = up[x - 1] | up[x] | up[x + 1] | row[x - 1] | row[x + 1] | down[x - 1] | down[x] | down[x + 1];
        const uint8_t joins = near & passes[size_t(x)] & uint8_t(row[x] ^ 1);
        g[x] = row[x] | joins;
        any |= joins;
      }
      added |= any != 0;
    }
    if (!added) break;
  }
  for (size_t i = 0; i < grown.size(); ++i)
    if (grown[i] && !out.values[i]) out.values[i] = 1;
  return out;
}

// The ring bits of a front pixel's candidates (CandidatesAroundScalar) on
// the plane's border: only its neighbours inside the plane.
uint32_t CandidateRingAtBorder(Grown g, const BytePlane& chains, const uint8_t* taken, const float* s) {
  const size_t stride = size_t(chains.width);
  const int32_t x = int32_t(g.at % stride), y = int32_t(g.at / stride);
  uint32_t ring = 0;
  for (int32_t k = 0; k < 8; ++k) {
    if (!chains.Inside(x + kNeighbourX[k], y + kNeighbourY[k])) continue;
    const size_t n = chains.Index(x + kNeighbourX[k], y + kNeighbourY[k]);
    if (!taken[n] && !(s[n] < g.bar)) ring |= 1u << k;
  }
  return ring;
}

// The most front pixels of one run (WidenAlongStrength).
constexpr size_t kRun = 32;

// The candidates of `count` (at most kRun) front pixels from `front` on,
// one after another, into `added` (room for eight a pixel); returns how
// many. A function of its own, so that its pointers stay in registers.
// The candidates' offsets by ring in the plane, for the vector kernels.
struct CandidateTable {
#if BOUNDARY_VECTOR_KERNELS
  explicit CandidateTable(int32_t w) : offsets(w) {}
  CandidateOffsets offsets;
#else
  explicit CandidateTable(int32_t) {}
#endif
};

[[gnu::noinline]] size_t CandidatesOfRun(const Grown* front, size_t count, const BytePlane& chains,
                                         const uint8_t* __restrict taken, const float* __restrict s,
                                         [[maybe_unused]] const CandidateTable& table, Grown* __restrict added) {
  const RingOffsets offsets(chains.width);
  const size_t size = chains.values.size(), stride = size_t(chains.width);
  auto inside = [&](size_t at) { return at > stride && at + stride + 1 < size; };
  size_t out = 0;
#if BOUNDARY_VECTOR_KERNELS
  // Every pixel's ring first, then their candidates: where each pixel's go
  // depends on the counts before it, and the rings need not wait for that.
  uint8_t rings[kRun];
  for (size_t f = 0; f < count; ++f)
    rings[f] = uint8_t(inside(front[f].at) ? CandidateRingSse2(front[f], offsets, taken, s)
                                           : CandidateRingAtBorder(front[f], chains, taken, s));
  for (size_t f = 0; f < count; ++f) out += EmitCandidatesSse2(front[f], rings[f], table.offsets, added + out);
#else
  for (size_t f = 0; f < count; ++f) {
    const Grown g = front[f];
    out += inside(g.at) ? CandidatesAroundScalar(g, offsets, taken, s, added + out)
                        : EmitCandidates(g, CandidateRingAtBorder(g, chains, taken, s), offsets, added + out);
  }
#endif
  return out;
}

}  // namespace

BytePlane WidenAlongStrength(const BytePlane& chains, const FloatPlane& strength, int32_t radius, double floor,
                             double shareOfChain) {
  if (radius <= 0) return chains;
  const float least = float(floor), share = float(shareOfChain);
  if (share == 0 && least >= 0) return WidenUniformly(chains, strength, radius, least);
  BytePlane out = chains;
  const int32_t w = chains.width, h = chains.height;
  if (w < 3 || h < 3) return out;  // every pixel on the border, which no band takes
  // Grown one ring at a time from the chains, through pixels above the
  // floor and at least `shareOfChain` of the chain pixel each band grew
  // from (its bar carried with each pixel of the front), so that a band
  // never jumps a gap in the strength and stays off the flanks of a clean
  // edge, where the strength falls away at once. A pixel joins the first
  // front pixel, in the front's order, that reaches it.
  // The plane's border is never taken: while the bands grow it is set, and
  // then put back as it was. So a front pixel's eight neighbours need no
  // bounds check: those of a pixel inside lie in the plane, and those of a
  // chain pixel on the left or right border that wrap round to the row
  // before or after lie on the border too. Only the first and last row and
  // a pixel more fall outside it (CandidateRingAtBorder).
  const size_t size = out.values.size(), stride = size_t(w);
  uint8_t* const taken = out.values.data();
  // The border's pixels: the first and last row, then the first and last
  // column between them.
  std::vector<size_t> borderPixels;
  for (size_t x = 0; x < stride; ++x) borderPixels.push_back(x), borderPixels.push_back(size - stride + x);
  for (size_t y = 1; y + 1 < size_t(h); ++y) borderPixels.push_back(y * stride), borderPixels.push_back(y * stride + stride - 1);
  std::vector<uint8_t> border;
  for (const size_t i : borderPixels) border.push_back(taken[i]), taken[i] = 1;
  const float* const s = strength.values.data();
  PlaneVector<Grown> front, next;
  ForEachSet(chains, [&](int32_t, int32_t, size_t i) { front.push_back({uint32_t(i), std::max(least, share * s[i])}); });
  // The front in runs of a few pixels, each in two steps: every (front
  // pixel, neighbour) that may join, in the front's and the ring's order,
  // against the pixels taken before the run; then the first candidate of
  // each pixel takes it. A neighbour that an earlier pixel of the run took
  // is a candidate that comes later, so the pixels join as a walk of the
  // front one pixel at a time would take them; the candidates only read the
  // taken plane, so that no front pixel waits on the bytes the one before
  // it wrote, and a run's candidates stay in the nearest cache.
  std::vector<Grown> candidates(8 * kRun);
  const CandidateTable table(w);
  for (int32_t ring = 0; ring < radius && !front.empty(); ++ring) {
    size_t joined = 0;
    // A ring on a photograph is up to about twice the one before: room for
    // that from the start (left unset), so that it seldom grows.
    next.resize(std::max(next.size(), 2 * front.size() + 8 * kRun));
    for (size_t begin = 0; begin < front.size(); begin += kRun) {
      if (joined + 8 * kRun > next.size()) next.resize(std::max(2 * next.size(), joined + 8 * kRun));
      const size_t count =
          CandidatesOfRun(front.data() + begin, std::min(kRun, front.size() - begin), chains, taken, s, table, candidates.data());
      for (size_t c = 0; c < count; ++c) {
        const Grown g = candidates[c];
        const uint8_t open = taken[g.at] ^ 1;
        taken[g.at] = 1;
        next[joined] = g;
        joined += open;
      }
    }
    next.resize(joined);
    front.swap(next);
  }
  for (size_t b = 0; b < borderPixels.size(); ++b) taken[borderPixels[b]] = border[b];
  return out;
}

BytePlane CloseGaps(const BytePlane& chains, int32_t reach) {
  BytePlane out = chains;
  if (reach <= 0) return out;
  Pieces pieces(chains);
  const int32_t w = chains.width, h = chains.height, far = (reach + 1) * (reach + 1) * 2;
  ForEachWithNeighbours(chains, kEnds, [&](int32_t x, int32_t y, size_t) {
    const int32_t k = __builtin_ctz(Ring(chains, x, y));
    const int32_t dx = -kNeighbourX[k], dy = -kNeighbourY[k];  // the way the chain points
    int32_t own = -1, bestX = 0, bestY = 0, best = far + 1;
    // The nearest pixel ahead of another chain; the first in raster order
    // among the nearest.
    for (int32_t qy = std::max(0, y - reach - 1); qy <= std::min(h - 1, y + reach + 1); ++qy)
      for (int32_t qx = std::max(0, x - reach - 1); qx <= std::min(w - 1, x + reach + 1); ++qx) {
        const int32_t ox = qx - x, oy = qy - y, d = ox * ox + oy * oy;
        if (ox * dx + oy * dy <= 0 || d >= best || !chains.At(qx, qy)) continue;
        if (own < 0) own = pieces.PieceAt(x, y);
        if (pieces.PieceAt(qx, qy) != own) best = d, bestX = qx, bestY = qy;
      }
    if (best > far) return;
    // A straight run of pixels from the end to the chain it meets.
    const int32_t steps = std::max(std::abs(bestX - x), std::abs(bestY - y));
    for (int32_t s = 1; s < steps; ++s)
      out.At(x + int32_t(std::lround(double(bestX - x) * s / steps)), y + int32_t(std::lround(double(bestY - y) * s / steps))) = 1;
  });
  return out;
}

namespace {

// The branches of one junction, walked away from it: their pixels one
// after another, each branch a run of them.
struct JunctionBranches {
  struct Pixel {
    int32_t x, y;
  };
  struct Branch {
    size_t first, count;
  };
  std::vector<Pixel> pixels;
  std::vector<Branch> branches;
};

// For every junction of the chains (a pixel where three or more branches
// meet), its branches walked up to `length` pixels each, to `f`.
template <class F>
void ForEachJunction(const BytePlane& chains, int32_t length, F&& f) {
  JunctionBranches junction;
  const size_t most = size_t(std::max(length, 1));
  // At most four branches (runs round the ring, with gaps between them).
  junction.pixels.resize(4 * most);
  JunctionBranches::Pixel* const pixels = junction.pixels.data();
  // The chains less the pixels of the branch being walked, so that a step
  // reads which of its neighbours are walked with its ring.
  BytePlane unwalked = chains;
  // Three branches need three neighbours at least.
  ForEachWithNeighbours(chains, kJunctions, [&](int32_t x, int32_t y, size_t) {
    const uint32_t ring = Ring(chains, x, y);
    if (kRings.branches[ring] < 3) return;
    junction.branches.clear();
    size_t used = 0;
    for (int32_t k = 0; k < 8; ++k) {
      if (!(ring >> k & 1u) || (ring >> ((k + 7) % 8) & 1u)) continue;
      // Walk the branch from the first pixel of its run, away from the junction.
      const size_t first = used;
      int32_t cx = x + kNeighbourX[k], cy = y + kNeighbourY[k];
      pixels[used++] = {cx, cy};
      unwalked.At(cx, cy) = 0;
      while (used - first < most) {
        // The first neighbour round the ring that is set and not yet walked:
        // the walked ones (the junction's own ring, and the branch's pixels,
        // which `unwalked` lacks) as a mask of the ring, so that the choice
        // takes no branch.
        const uint32_t ahead = Ring(unwalked, cx, cy) & ~JunctionRing(cx - x, cy - y);
        if (ahead == 0) break;
        const int32_t next = std::countr_zero(ahead);
        cx += kNeighbourX[next], cy += kNeighbourY[next];
        pixels[used++] = {cx, cy};
        unwalked.At(cx, cy) = 0;
      }
      for (size_t j = first; j < used; ++j) unwalked.At(pixels[j].x, pixels[j].y) = chains.At(pixels[j].x, pixels[j].y);
      junction.branches.push_back({first, used - first});
    }
    f(x, y, static_cast<const JunctionBranches&>(junction));
  });
}

// The first `length` pixels of a branch taken out of `out`.
void Cut(BytePlane& out, const JunctionBranches& junction, const JunctionBranches::Branch& b, int32_t length) {
  for (size_t i = 0; i < std::min(size_t(std::max(length, 0)), b.count); ++i)
    out.At(junction.pixels[b.first + i].x, junction.pixels[b.first + i].y) = 0;
}

}  // namespace

BytePlane DetachWeakBranches(const BytePlane& chains, const FloatPlane& strength, double share, int32_t length,
                             int32_t sample) {
  BytePlane out = chains;
  std::vector<double> means;
  ForEachJunction(chains, std::max(sample, length), [&](int32_t, int32_t, const JunctionBranches& junction) {
    means.clear();
    double strongest = 0;
    for (const JunctionBranches::Branch& b : junction.branches) {
      const size_t n = std::min(b.count, size_t(std::max(sample, 1)));
      double sum = 0;
      for (size_t i = 0; i < n; ++i) sum += strength.At(junction.pixels[b.first + i].x, junction.pixels[b.first + i].y);
      means.push_back(sum / double(n));
      strongest = std::max(strongest, means.back());
    }
    for (size_t i = 0; i < junction.branches.size(); ++i)
      if (means[i] < share * strongest) Cut(out, junction, junction.branches[i], length);
  });
  return out;
}

ChainPlanes ChainMap(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, const Tuning& tuning) {
  // One plane at a time: each pass's output goes as soon as the next is done.
  BytePlane map = TraceChains(strength, ridges, t, tuning.minimumChainLength);
  map = ExtendChainEnds(ThinChains(std::move(map)), strength, tuning.extendReach, tuning.extendFloorShareOfLow * t.low);
  map = CloseGaps(ThinChains(std::move(map)), tuning.gapReach);
  map = DetachWeakBranches(ThinChains(std::move(map)), strength, tuning.detachShare, tuning.detachLength, tuning.branchSample);
  BytePlane widened =
      WidenAlongStrength(map, strength, tuning.bandRadius, tuning.bandShareOfLow * t.low, tuning.bandShareOfChain);
  return {std::move(map), std::move(widened)};
}

}  // namespace boundary
