#include "chains.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace boundary {
namespace {

// The 8-connected pieces of `on`: a label per pixel (0 off, 1... on) and
// the size of each label.
struct Pieces {
  Plane<int32_t> label;
  std::vector<int32_t> sizes{0};
};

Pieces LabelPieces(const BytePlane& on) {
  Pieces p{Plane<int32_t>(on.width, on.height), {0}};
  std::vector<int32_t> stack;
  for (int32_t y = 0; y < on.height; ++y)
    for (int32_t x = 0; x < on.width; ++x) {
      if (!on.At(x, y) || p.label.At(x, y)) continue;
      const auto id = int32_t(p.sizes.size());
      int32_t size = 0;
      p.label.At(x, y) = id;
      stack.assign(1, int32_t(on.Index(x, y)));
      while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        ++size;
        const int32_t cx = i % on.width, cy = i / on.width;
        for (int32_t k = 0; k < 8; ++k) {
          const int32_t nx = cx + kNeighbourX[k], ny = cy + kNeighbourY[k];
          if (on.Inside(nx, ny) && on.At(nx, ny) && !p.label.At(nx, ny)) {
            p.label.At(nx, ny) = id;
            stack.push_back(int32_t(on.Index(nx, ny)));
          }
        }
      }
      p.sizes.push_back(size);
    }
  return p;
}

bool On(const BytePlane& plane, int32_t x, int32_t y) { return plane.Inside(x, y) && plane.At(x, y) != 0; }

// The ring of eight round (x, y): bit k set when neighbour k is on.
uint32_t Ring(const BytePlane& plane, int32_t x, int32_t y) {
  uint32_t ring = 0;
  for (int32_t k = 0; k < 8; ++k)
    if (On(plane, x + kNeighbourX[k], y + kNeighbourY[k])) ring |= 1u << k;
  return ring;
}

// Runs of set neighbours round the ring, a 4-neighbour gap between two
// diagonal neighbours counting as a gap: the number of branches that meet
// at the pixel.
int32_t Branches(uint32_t ring) {
  int32_t runs = 0;
  for (int32_t k = 0; k < 8; ++k)
    if ((ring >> k & 1u) && !(ring >> ((k + 7) % 8) & 1u)) ++runs;
  return runs;
}

// The 8-connected pieces that the set neighbours of the ring form without
// the pixel itself: a side neighbour touches the ring cells one and two
// steps round, a corner neighbour only those one step round.
int32_t RingPieces(uint32_t ring) {
  int32_t parent[8];
  for (int32_t k = 0; k < 8; ++k) parent[k] = k;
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

}  // namespace

BytePlane TraceChains(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, int32_t minimumLength) {
  const int32_t w = ridges.width, h = ridges.height;
  BytePlane kept(w, h);
  std::vector<int32_t> stack;
  for (size_t i = 0; i < ridges.values.size(); ++i) {
    if (!ridges.values[i] || kept.values[i] || strength.values[i] < t.high) continue;
    kept.values[i] = 1;
    stack.assign(1, int32_t(i));
    while (!stack.empty()) {
      const int32_t j = stack.back();
      stack.pop_back();
      const int32_t x = j % w, y = j / w;
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = x + kNeighbourX[k], ny = y + kNeighbourY[k];
        if (!ridges.Inside(nx, ny)) continue;
        const size_t n = ridges.Index(nx, ny);
        if (ridges.values[n] && !kept.values[n] && strength.values[n] >= t.low) {
          kept.values[n] = 1;
          stack.push_back(int32_t(n));
        }
      }
    }
  }
  const Pieces pieces = LabelPieces(kept);
  for (size_t i = 0; i < kept.values.size(); ++i)
    if (kept.values[i] && pieces.sizes[size_t(pieces.label.values[i])] < minimumLength) kept.values[i] = 0;
  return kept;
}

BytePlane ThinChains(const BytePlane& chains) {
  BytePlane out = chains;
  for (int32_t y = 0; y < out.height; ++y)
    for (int32_t x = 0; x < out.width; ++x) {
      if (!out.At(x, y)) continue;
      const uint32_t ring = Ring(out, x, y);
      const int32_t count = __builtin_popcount(ring);
      // Two neighbours, one beside and one above or below, or three or
      // more that touch each other without the pixel: it only rounds a
      // corner or thickens the chain. Ends and pixels that join pieces stay.
      const bool corner = count == 2 && (ring & 0x55u) == ring;
      if ((corner || count >= 3) && RingPieces(ring) == 1) out.At(x, y) = 0;
    }
  return out;
}

BytePlane ExtendChainEnds(const BytePlane& chains, const FloatPlane& strength, int32_t reach, double floor) {
  BytePlane out = chains;
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x) {
      if (!chains.At(x, y)) continue;
      const uint32_t ring = Ring(chains, x, y);
      if (__builtin_popcount(ring) != 1) continue;
      // The way the chain points: from its one neighbour through the end.
      int32_t heading = (__builtin_ctz(ring) + 4) % 8, cx = x, cy = y;
      std::vector<size_t> walked;
      bool met = false;
      for (int32_t step = 0; step < reach && !met; ++step) {
        int32_t best = -1;
        float bestStrength = -1;
        for (int32_t turn = -1; turn <= 1; ++turn) {
          const int32_t k = (heading + turn + 8) % 8, nx = cx + kNeighbourX[k], ny = cy + kNeighbourY[k];
          if (!strength.Inside(nx, ny) || nx == 0 || ny == 0 || nx + 1 == strength.width || ny + 1 == strength.height)
            continue;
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
    }
  return out;
}

BytePlane WidenAlongStrength(const BytePlane& chains, const FloatPlane& strength, int32_t radius, double floor,
                             double shareOfChain) {
  BytePlane out = chains;
  if (radius <= 0) return out;
  // Grown one ring at a time from the chains, through pixels above the
  // floor and at least `shareOfChain` of the chain pixel each band grew
  // from, so that a band never jumps a gap in the strength and stays off
  // the flanks of a clean edge, where the strength falls away at once.
  FloatPlane source(chains.width, chains.height);
  std::vector<int32_t> front, next;
  for (size_t i = 0; i < chains.values.size(); ++i)
    if (chains.values[i]) front.push_back(int32_t(i)), source.values[i] = strength.values[i];
  for (int32_t ring = 0; ring < radius && !front.empty(); ++ring) {
    next.clear();
    for (int32_t i : front) {
      const int32_t x = i % chains.width, y = i / chains.width;
      const float least = std::max(float(floor), float(shareOfChain) * source.values[size_t(i)]);
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = x + kNeighbourX[k], ny = y + kNeighbourY[k];
        if (nx <= 0 || ny <= 0 || nx + 1 >= chains.width || ny + 1 >= chains.height) continue;
        const size_t n = chains.Index(nx, ny);
        if (out.values[n] || strength.values[n] < least) continue;
        out.values[n] = 1;
        source.values[n] = source.values[size_t(i)];
        next.push_back(int32_t(n));
      }
    }
    front.swap(next);
  }
  return out;
}

BytePlane CloseGaps(const BytePlane& chains, int32_t reach) {
  BytePlane out = chains;
  if (reach <= 0) return out;
  const Pieces pieces = LabelPieces(chains);
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x) {
      if (!chains.At(x, y)) continue;
      const uint32_t ring = Ring(chains, x, y);
      if (__builtin_popcount(ring) != 1) continue;
      const int32_t k = __builtin_ctz(ring);
      const int32_t dx = -kNeighbourX[k], dy = -kNeighbourY[k];  // the way the chain points
      const int32_t own = pieces.label.At(x, y);
      int32_t bestX = 0, bestY = 0, best = (reach + 1) * (reach + 1) * 2 + 1;
      for (int32_t oy = -reach - 1; oy <= reach + 1; ++oy)
        for (int32_t ox = -reach - 1; ox <= reach + 1; ++ox) {
          const int32_t qx = x + ox, qy = y + oy;
          if (ox * dx + oy * dy <= 0 || !On(chains, qx, qy) || pieces.label.At(qx, qy) == own) continue;
          if (ox * ox + oy * oy < best) best = ox * ox + oy * oy, bestX = qx, bestY = qy;
        }
      if (best > (reach + 1) * (reach + 1) * 2) continue;
      // A straight run of pixels from the end to the chain it meets.
      const int32_t steps = std::max(std::abs(bestX - x), std::abs(bestY - y));
      for (int32_t s = 1; s < steps; ++s)
        out.At(x + int32_t(std::lround(double(bestX - x) * s / steps)), y + int32_t(std::lround(double(bestY - y) * s / steps))) = 1;
    }
  return out;
}

BytePlane DetachWeakBranches(const BytePlane& chains, const FloatPlane& strength, double share, int32_t length,
                             int32_t sample) {
  BytePlane out = chains;
  struct Branch {
    std::vector<int32_t> pixels;
    double mean = 0;
  };
  std::vector<Branch> branches;
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x) {
      if (!chains.At(x, y)) continue;
      const uint32_t ring = Ring(chains, x, y);
      if (Branches(ring) < 3) continue;
      branches.clear();
      for (int32_t k = 0; k < 8; ++k) {
        if (!(ring >> k & 1u) || (ring >> ((k + 7) % 8) & 1u)) continue;
        // Walk the branch from the first pixel of its run, away from the junction.
        Branch b;
        int32_t cx = x + kNeighbourX[k], cy = y + kNeighbourY[k];
        auto visited = [&](int32_t px, int32_t py) {
          if (std::abs(px - x) <= 1 && std::abs(py - y) <= 1) return true;
          for (int32_t i : b.pixels)
            if (i == int32_t(chains.Index(px, py))) return true;
          return false;
        };
        double sum = 0;
        b.pixels.push_back(int32_t(chains.Index(cx, cy)));
        sum += strength.At(cx, cy);
        while (int32_t(b.pixels.size()) < sample) {
          int32_t next = -1;
          for (int32_t j = 0; j < 8 && next < 0; ++j) {
            const int32_t nx = cx + kNeighbourX[j], ny = cy + kNeighbourY[j];
            if (On(chains, nx, ny) && !visited(nx, ny)) next = j;
          }
          if (next < 0) break;
          cx += kNeighbourX[next], cy += kNeighbourY[next];
          b.pixels.push_back(int32_t(chains.Index(cx, cy)));
          sum += strength.At(cx, cy);
        }
        b.mean = sum / double(b.pixels.size());
        branches.push_back(std::move(b));
      }
      double strongest = 0;
      for (const Branch& b : branches) strongest = std::max(strongest, b.mean);
      for (const Branch& b : branches) {
        if (b.mean >= share * strongest) continue;
        for (int32_t i = 0; i < std::min<int32_t>(length, int32_t(b.pixels.size())); ++i) out.values[size_t(b.pixels[size_t(i)])] = 0;
      }
    }
  return out;
}

}  // namespace boundary
