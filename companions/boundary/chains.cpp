#include "chains.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace boundary {
namespace {

// Every pass here works on the chain pixels, a few per cent of the plane
// (ForEachSet), and touches little else.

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
        parent_[size_t(s)] = s;
        const int32_t i = index_[size_t(s)], x = i - y * width_;
        if (x > 0 && s > rowStart_[size_t(y)] && index_[size_t(s) - 1] == i - 1) Join(s, s - 1);
        // Above: the pixels at x - 1, x and x + 1 of the row before.
        const int32_t left = i - width_ - (x > 0 ? 1 : 0), right = i - width_ + (x + 1 < width_ ? 1 : 0);
        while (above < aboveEnd && index_[size_t(above)] < left) ++above;
        for (int32_t a = above; a < aboveEnd && index_[size_t(a)] <= right; ++a) Join(s, a);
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
  void Join(int32_t a, int32_t b) {
    a = Root(a), b = Root(b);
    if (a != b) parent_[size_t(std::max(a, b))] = std::min(a, b);
  }

  int32_t width_;
  std::vector<int32_t> rowStart_, index_, parent_;
};

bool On(const BytePlane& plane, int32_t x, int32_t y) { return plane.Inside(x, y) && plane.At(x, y) != 0; }

// The ring of eight round (x, y): bit k set when neighbour k is on.
uint32_t Ring(const BytePlane& plane, int32_t x, int32_t y) {
  if (x > 0 && y > 0 && x + 1 < plane.width && y + 1 < plane.height) {
    const uint8_t* p = plane.values.data() + plane.Index(x, y);
    const ptrdiff_t w = plane.width;
    return uint32_t(p[1] != 0) | uint32_t(p[w + 1] != 0) << 1 | uint32_t(p[w] != 0) << 2 |
           uint32_t(p[w - 1] != 0) << 3 | uint32_t(p[-1] != 0) << 4 | uint32_t(p[-w - 1] != 0) << 5 |
           uint32_t(p[-w] != 0) << 6 | uint32_t(p[-w + 1] != 0) << 7;
  }
  uint32_t ring = 0;
  for (int32_t k = 0; k < 8; ++k)
    if (On(plane, x + kNeighbourX[k], y + kNeighbourY[k])) ring |= 1u << k;
  return ring;
}

// One neighbour only: the pixel ends a chain.
bool IsEnd(uint32_t ring) { return ring != 0 && (ring & (ring - 1)) == 0; }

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
  std::array<bool, 256> thickens{};
  std::array<uint8_t, 256> branches{};
};

constexpr RingTable MakeRingTable() {
  RingTable t;
  for (uint32_t ring = 0; ring < 256; ++ring) t.thickens[ring] = Thickens(ring), t.branches[ring] = uint8_t(Branches(ring));
  return t;
}

constexpr RingTable kRings = MakeRingTable();

// The least float f with f >= v: a float s is at least v exactly when s >= f
// (NaN neither), so that a plane of floats is compared in floats.
float LeastFloatAtOrAbove(double v) {
  const float f = float(v);
  return double(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

BytePlane TraceChains(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, int32_t minimumLength) {
  const int32_t w = ridges.width, h = ridges.height;
  BytePlane kept(w, h);
  const ptrdiff_t offsets[8] = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
  // Each flood takes the whole 8-connected piece of ridge pixels at or above
  // the low threshold round its seed; with the high threshold at or above
  // the low one, the floods are the pieces of the kept map, and a piece
  // too short is taken out again at once.
  const bool floodsArePieces = t.high >= t.low;
  struct Pixel {
    int32_t x, y;
  };
  // The planes through plain pointers: the byte stores would otherwise make
  // the compiler read the vectors' own pointers again after each one.
  const uint8_t* const ridge = ridges.values.data();
  const float* const s = strength.values.data();
  uint8_t* const keep = kept.values.data();
  const float low = LeastFloatAtOrAbove(t.low);
  std::vector<Pixel> stack(64);
  std::vector<size_t> piece;
  ForEachSet(ridges, [&](int32_t seedX, int32_t seedY, size_t seed) {
    if (keep[seed] || s[seed] < t.high) return;
    keep[seed] = 1;
    stack[0] = {seedX, seedY};
    size_t top = 1;
    piece.clear();
    while (top > 0) {
      const Pixel p = stack[--top];
      const size_t i = ridges.Index(p.x, p.y);
      piece.push_back(i);
      if (top + 8 > stack.size()) stack.resize(2 * stack.size());
      if (p.x > 0 && p.y > 0 && p.x + 1 < w && p.y + 1 < h) {
#pragma GCC unroll 8
        for (int32_t k = 0; k < 8; ++k) {
          const size_t n = size_t(ptrdiff_t(i) + offsets[k]);
          if (ridge[n] && !keep[n] && s[n] >= low) {
            keep[n] = 1;
            stack[top++] = {p.x + kNeighbourX[k], p.y + kNeighbourY[k]};
          }
        }
        continue;
      }
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = p.x + kNeighbourX[k], ny = p.y + kNeighbourY[k];
        if (!ridges.Inside(nx, ny)) continue;
        const size_t n = ridges.Index(nx, ny);
        if (ridge[n] && !keep[n] && s[n] >= low) {
          keep[n] = 1;
          stack[top++] = {nx, ny};
        }
      }
    }
    if (floodsArePieces && int32_t(piece.size()) < minimumLength)
      for (size_t i : piece) kept.values[i] = 0;
  });
  if (floodsArePieces || minimumLength <= 1) return kept;
  Pieces pieces(kept);
  const std::vector<int32_t> sizes = pieces.Sizes();
  BytePlane out = kept;
  ForEachSet(kept, [&](int32_t x, int32_t y, size_t i) {
    if (sizes[size_t(pieces.PieceAt(x, y))] < minimumLength) out.values[i] = 0;
  });
  return out;
}

BytePlane ThinChains(const BytePlane& chains) {
  BytePlane out = chains;
  // One sweep in raster order over the pixels set on the way in, each read
  // against the pixels the sweep has left.
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t i) {
    if (kRings.thickens[Ring(out, x, y)]) out.values[i] = 0;
  });
  return out;
}

BytePlane ExtendChainEnds(const BytePlane& chains, const FloatPlane& strength, int32_t reach, double floor) {
  BytePlane out = chains;
  std::vector<size_t> walked;
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t) {
    const uint32_t ring = Ring(chains, x, y);
    if (!IsEnd(ring)) return;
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

}  // namespace

BytePlane WidenAlongStrength(const BytePlane& chains, const FloatPlane& strength, int32_t radius, double floor,
                             double shareOfChain) {
  if (radius <= 0) return chains;
  const float least = float(floor), share = float(shareOfChain);
  if (share == 0 && least >= 0) return WidenUniformly(chains, strength, radius, least);
  BytePlane out = chains;
  // Grown one ring at a time from the chains, through pixels above the
  // floor and at least `shareOfChain` of the chain pixel each band grew
  // from (carried with each pixel of the front), so that a band never
  // jumps a gap in the strength and stays off the flanks of a clean edge,
  // where the strength falls away at once.
  struct Grown {
    int32_t x, y;
    float source;
  };
  const int32_t w = chains.width, h = chains.height;
  const ptrdiff_t offsets[8] = {1, w + 1, w, w - 1, -1, -w - 1, -w, -w + 1};
  std::vector<Grown> front, next;
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t i) { front.push_back({x, y, strength.values[i]}); });
  for (int32_t ring = 0; ring < radius && !front.empty(); ++ring) {
    next.clear();
    for (const Grown& g : front) {
      const float bar = std::max(least, share * g.source);
      const size_t i = chains.Index(g.x, g.y);
      // Away from the outermost two rows and columns no neighbour is on the
      // border: every one is tried, without branches.
      if (g.x > 1 && g.y > 1 && g.x + 2 < w && g.y + 2 < h) {
        Grown taken[8];
        int32_t count = 0;
        for (int32_t k = 0; k < 8; ++k) {
          const size_t n = size_t(ptrdiff_t(i) + offsets[k]);
          const bool take = (out.values[n] == 0) & !(strength.values[n] < bar);
          out.values[n] |= uint8_t(take);
          taken[count] = {g.x + kNeighbourX[k], g.y + kNeighbourY[k], g.source};
          count += take;
        }
        next.insert(next.end(), taken, taken + count);
        continue;
      }
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = g.x + kNeighbourX[k], ny = g.y + kNeighbourY[k];
        if (nx <= 0 || ny <= 0 || nx + 1 >= w || ny + 1 >= h) continue;
        const size_t n = chains.Index(nx, ny);
        if (out.values[n] || strength.values[n] < bar) continue;
        out.values[n] = 1;
        next.push_back({nx, ny, g.source});
      }
    }
    front.swap(next);
  }
  return out;
}

BytePlane CloseGaps(const BytePlane& chains, int32_t reach) {
  BytePlane out = chains;
  if (reach <= 0) return out;
  Pieces pieces(chains);
  const int32_t w = chains.width, h = chains.height, far = (reach + 1) * (reach + 1) * 2;
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t) {
    const uint32_t ring = Ring(chains, x, y);
    if (!IsEnd(ring)) return;
    const int32_t k = __builtin_ctz(ring);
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

BytePlane DetachWeakBranches(const BytePlane& chains, const FloatPlane& strength, double share, int32_t length,
                             int32_t sample) {
  BytePlane out = chains;
  // The branches of one junction: their pixels one after another.
  struct Branch {
    size_t first, count;
    double mean;
  };
  std::vector<Branch> branches;
  std::vector<int32_t> pixels;
  ForEachSet(chains, [&](int32_t x, int32_t y, size_t) {
    const uint32_t ring = Ring(chains, x, y);
    if (kRings.branches[ring] < 3) return;
    branches.clear();
    pixels.clear();
    for (int32_t k = 0; k < 8; ++k) {
      if (!(ring >> k & 1u) || (ring >> ((k + 7) % 8) & 1u)) continue;
      // Walk the branch from the first pixel of its run, away from the junction.
      Branch b{pixels.size(), 0, 0};
      int32_t cx = x + kNeighbourX[k], cy = y + kNeighbourY[k];
      auto visited = [&](int32_t px, int32_t py) {
        if (std::abs(px - x) <= 1 && std::abs(py - y) <= 1) return true;
        return std::find(pixels.begin() + ptrdiff_t(b.first), pixels.end(), int32_t(chains.Index(px, py))) !=
               pixels.end();
      };
      double sum = 0;
      pixels.push_back(int32_t(chains.Index(cx, cy)));
      sum += strength.At(cx, cy);
      while (int32_t(pixels.size() - b.first) < sample) {
        // The first neighbour round the ring that is set and not yet walked.
        int32_t next = -1;
        for (uint32_t around = Ring(chains, cx, cy); around != 0 && next < 0; around &= around - 1) {
          const int32_t j = __builtin_ctz(around);
          if (!visited(cx + kNeighbourX[j], cy + kNeighbourY[j])) next = j;
        }
        if (next < 0) break;
        cx += kNeighbourX[next], cy += kNeighbourY[next];
        pixels.push_back(int32_t(chains.Index(cx, cy)));
        sum += strength.At(cx, cy);
      }
      b.count = pixels.size() - b.first;
      b.mean = sum / double(b.count);
      branches.push_back(b);
    }
    double strongest = 0;
    for (const Branch& b : branches) strongest = std::max(strongest, b.mean);
    for (const Branch& b : branches) {
      if (b.mean >= share * strongest) continue;
      for (size_t i = 0; i < std::min(size_t(std::max(length, 0)), b.count); ++i) out.values[size_t(pixels[b.first + i])] = 0;
    }
  });
  return out;
}

ChainPlanes ChainMap(const FloatPlane& strength, const FloatPlane& bandStrength, const BytePlane& ridges,
                     const Thresholds& t, const Tuning& tuning) {
  // One plane at a time: each pass's output goes as soon as the next is done.
  BytePlane map = TraceChains(strength, ridges, t, tuning.minimumChainLength);
  map = ExtendChainEnds(ThinChains(map), strength, tuning.extendReach, tuning.extendFloorShareOfLow * t.low);
  map = CloseGaps(ThinChains(map), tuning.gapReach);
  map = DetachWeakBranches(ThinChains(map), strength, tuning.detachShare, tuning.detachLength, tuning.branchSample);
  BytePlane widened =
      WidenAlongStrength(map, bandStrength, tuning.bandRadius, tuning.bandShareOfLow * t.low, tuning.bandShareOfChain);
  return {std::move(map), std::move(widened)};
}

}  // namespace boundary
