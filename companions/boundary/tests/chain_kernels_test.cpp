// The chain passes' fast forms held against plain ones written from what
// each pass is to do, and the vector visit of chain pixels against the
// scalar one, on seeded random planes of sizes that leave every kind of
// remainder (1 x 1, 1 x N, N x 1, and rows of one vector and more).
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "band_candidates.h"
#include "chain_rings.h"
#include "chains.h"
#include "map_closing.h"
#include "ridge_seeds.h"
#include "scenes.h"

namespace boundary {
namespace {

struct Size {
  int32_t w, h;
};
constexpr Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {5, 4}, {17, 5}, {18, 6}, {19, 7}, {34, 9}, {40, 33}, {61, 47}};

std::string Name(const Size& s, int32_t round) {
  return std::to_string(s.w) + " x " + std::to_string(s.h) + ", round " + std::to_string(round);
}

// Set pixels at `density`, some of them 255 rather than 1.
BytePlane RandomMap(const Size& s, double density, std::mt19937& random) {
  std::bernoulli_distribution on(density), high(0.2);
  BytePlane p(s.w, s.h);
  for (uint8_t& v : p.values) v = on(random) ? (high(random) ? 255 : 1) : 0;
  return p;
}

FloatPlane RandomStrength(const Size& s, std::mt19937& random) {
  std::uniform_real_distribution<float> value(0.0f, 20.0f);
  FloatPlane p(s.w, s.h);
  for (float& v : p.values) v = value(random);
  return p;
}

bool On(const BytePlane& p, int32_t x, int32_t y) { return p.Inside(x, y) && p.At(x, y) != 0; }

// The 8-connected pieces of the set pixels of `p`: a label a pixel, -1 off.
std::vector<int32_t> PlainPieces(const BytePlane& p, std::vector<int32_t>& sizes) {
  std::vector<int32_t> label(p.values.size(), -1);
  sizes.clear();
  for (int32_t y = 0; y < p.height; ++y)
    for (int32_t x = 0; x < p.width; ++x) {
      if (!On(p, x, y) || label[p.Index(x, y)] >= 0) continue;
      const int32_t piece = int32_t(sizes.size());
      sizes.push_back(0);
      std::deque<std::pair<int32_t, int32_t>> open{{x, y}};
      label[p.Index(x, y)] = piece;
      while (!open.empty()) {
        const auto [cx, cy] = open.front();
        open.pop_front();
        ++sizes.back();
        for (int32_t k = 0; k < 8; ++k) {
          const int32_t nx = cx + kNeighbourX[k], ny = cy + kNeighbourY[k];
          if (On(p, nx, ny) && label[p.Index(nx, ny)] < 0) label[p.Index(nx, ny)] = piece, open.push_back({nx, ny});
        }
      }
    }
  return label;
}

TEST(ChainKernels, VisitsOfChainPixelsByTheirNeighboursEqualTheScalarOnes) {
  std::mt19937 random(21);
  const NeighbourFilter filters[] = {{1, 1, false}, {3, 8, false}, {3, 8, true}, {0, 0, false}, {2, 5, true}, {0, 8, false}};
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 6; ++round) {
      const BytePlane map = RandomMap(s, round < 3 ? 0.15 : 0.5, random);
      for (const NeighbourFilter& filter : filters) {
        std::vector<std::tuple<int32_t, int32_t, size_t>> scalar, vector;
        ForEachWithNeighboursScalar(map, filter, [&](int32_t x, int32_t y, size_t i) { scalar.push_back({x, y, i}); });
#ifdef __SSE2__
        ForEachWithNeighboursSse2(map, filter, [&](int32_t x, int32_t y, size_t i) { vector.push_back({x, y, i}); });
#else
        vector = scalar;
#endif
        EXPECT_EQ(vector, scalar) << Name(s, round) << ", filter " << filter.least << "-" << filter.most;
        // The scalar visit is the filter over every set pixel.
        size_t passing = 0;
        for (int32_t y = 0; y < s.h; ++y)
          for (int32_t x = 0; x < s.w; ++x) passing += On(map, x, y) && Passes(filter, Ring(map, x, y));
        EXPECT_EQ(scalar.size(), passing) << Name(s, round);
      }
    }
}

TEST(ChainKernels, VisitsOfSetPixelsEqualTheScalarOnes) {
  std::mt19937 random(28);
  for (const Size& s : kSizes)
    for (double density : {0.0, 0.05, 0.5, 1.0}) {
      const BytePlane map = RandomMap(s, density, random);
      std::vector<std::tuple<int32_t, int32_t, size_t>> scalar, vector;
      ForEachSetScalar(map, [&](int32_t x, int32_t y, size_t i) { scalar.push_back({x, y, i}); });
#ifdef __SSE2__
      ForEachSetSse2(map, [&](int32_t x, int32_t y, size_t i) { vector.push_back({x, y, i}); });
#else
      vector = scalar;
#endif
      EXPECT_EQ(vector, scalar) << s.w << " x " << s.h << ", density " << density;
      // The scalar visit is every set pixel in raster order.
      std::vector<std::tuple<int32_t, int32_t, size_t>> plain;
      for (int32_t y = 0; y < s.h; ++y)
        for (int32_t x = 0; x < s.w; ++x)
          if (On(map, x, y)) plain.push_back({x, y, map.Index(x, y)});
      EXPECT_EQ(scalar, plain) << s.w << " x " << s.h << ", density " << density;
    }
}

TEST(ChainKernels, BandCandidatesEqualTheScalarOnes) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int32_t> level(0, 20);
  for (const Size& s : kSizes) {
    if (s.w < 3 || s.h < 3) continue;  // no pixel away from the border
    for (int32_t round = 0; round < 4; ++round) {
      const BytePlane taken = RandomMap(s, 0.25 * round, random);
      // Whole values, so that many equal the bar; a NaN is not under it.
      FloatPlane strength(s.w, s.h);
      for (float& v : strength.values) v = float(level(random));
      strength.values[strength.values.size() / 2] = std::numeric_limits<float>::quiet_NaN();
      for (int32_t y = 1; y + 1 < s.h; ++y)
        for (int32_t x = 1; x + 1 < s.w; ++x) {
          const Grown g{uint32_t(taken.Index(x, y)), float(level(random))};
          Grown scalar[8], vector[8];
          const size_t count = CandidatesAroundScalar(g, RingOffsets(s.w), taken.values.data(), strength.values.data(), scalar);
#ifdef __SSE2__
          ASSERT_EQ(CandidatesAroundSse2(g, RingOffsets(s.w), taken.values.data(), strength.values.data(), vector), count)
              << Name(s, round) << " at " << x << ", " << y;
#else
          std::copy(scalar, scalar + count, vector);
#endif
          for (size_t c = 0; c < count; ++c)
            EXPECT_TRUE(vector[c].at == scalar[c].at && vector[c].bar == scalar[c].bar) << Name(s, round);
          // The scalar candidates: the open neighbours in the ring's order.
          size_t open = 0;
          for (int32_t k = 0; k < 8; ++k) {
            const size_t n = taken.Index(x + kNeighbourX[k], y + kNeighbourY[k]);
            if (taken.values[n] != 0 || strength.values[n] < g.bar) continue;
            EXPECT_TRUE(open < count && scalar[open].at == n) << Name(s, round) << " at " << x << ", " << y;
            ++open;
          }
          EXPECT_EQ(open, count) << Name(s, round) << " at " << x << ", " << y;
        }
    }
  }
}

#ifdef __SSE2__
// Every ring's eight entries written from the table of offsets against the
// scalar ones, with indices that wrap round at either end.
TEST(ChainKernels, BandCandidateEntriesEqualTheScalarOnes) {
  for (const int32_t w : {3, 17, 800}) {
    const RingOffsets ring(w);
    const CandidateOffsets table(w);
    for (uint32_t r = 0; r < 256; ++r)
      for (const Grown g :
           {Grown{uint32_t(w) + 1, 0.5f}, Grown{123456u, -3.25f}, Grown{0xfffffff0u, 7.0f}, Grown{0, 1.0f}}) {
        Grown scalar[8], vector[8];
        ASSERT_EQ(EmitCandidatesSse2(g, r, table, vector), EmitCandidates(g, r, ring, scalar)) << "ring " << r;
        EXPECT_EQ(std::memcmp(vector, scalar, sizeof scalar), 0) << "ring " << r << ", width " << w;
      }
  }
}
#endif

TEST(ChainKernels, VisitsOfPixelsNotUnderABarEqualTheScalarOnes) {
  std::mt19937 random(26);
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 6; ++round) {
      const BytePlane on = RandomMap(s, round < 3 ? 0.2 : 0.7, random);
      FloatPlane values = RandomStrength(s, random);
      values.values[0] = std::numeric_limits<float>::quiet_NaN();  // not under any bar
      for (float bar : {0.0f, 7.5f, 19.0f, std::numeric_limits<float>::infinity()}) {
        std::vector<size_t> scalar, vector;
        ForEachSetNotUnderScalar(on, values, bar, [&](int32_t, int32_t, size_t i) { scalar.push_back(i); });
#ifdef __SSE2__
        ForEachSetNotUnderSse2(on, values, bar, [&](int32_t, int32_t, size_t i) { vector.push_back(i); });
#else
        vector = scalar;
#endif
        EXPECT_EQ(vector, scalar) << Name(s, round) << ", bar " << bar;
      }
    }
}

// Hysteresis as described: the ridge pixels at or above the high threshold,
// and every ridge pixel at or above the low one reached from them through
// such pixels; pieces of the result shorter than `minimumLength` dropped.
BytePlane PlainTrace(const FloatPlane& strength, const BytePlane& ridges, const Thresholds& t, int32_t minimumLength) {
  BytePlane kept(ridges.width, ridges.height);
  const float low = float(t.low) >= t.low ? float(t.low) : std::nextafter(float(t.low), 1e30f);
  auto open = [&](int32_t x, int32_t y) { return On(ridges, x, y) && strength.At(x, y) >= low && !kept.At(x, y); };
  for (int32_t y = 0; y < ridges.height; ++y)
    for (int32_t x = 0; x < ridges.width; ++x) {
      if (!On(ridges, x, y) || strength.At(x, y) < t.high) continue;
      std::deque<std::pair<int32_t, int32_t>> front{{x, y}};
      kept.At(x, y) = 1;
      while (!front.empty()) {
        const auto [cx, cy] = front.front();
        front.pop_front();
        for (int32_t k = 0; k < 8; ++k)
          if (open(cx + kNeighbourX[k], cy + kNeighbourY[k]))
            kept.At(cx + kNeighbourX[k], cy + kNeighbourY[k]) = 1, front.push_back({cx + kNeighbourX[k], cy + kNeighbourY[k]});
      }
    }
  std::vector<int32_t> sizes;
  const std::vector<int32_t> label = PlainPieces(kept, sizes);
  for (size_t i = 0; i < label.size(); ++i)
    if (label[i] >= 0 && sizes[size_t(label[i])] < minimumLength) kept.values[i] = 0;
  return kept;
}

TEST(ChainKernels, TraceChainsEqualsPlainHysteresis) {
  std::mt19937 random(22);
  // Low under high, and above it (seeds under the low threshold).
  const Thresholds thresholds[] = {{6, 12}, {6, 6}, {3, 17}, {12, 8}};
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 6; ++round) {
      const BytePlane ridges = RandomMap(s, round < 3 ? 0.3 : 0.6, random);
      const FloatPlane strength = RandomStrength(s, random);
      for (const Thresholds& t : thresholds)
        for (int32_t length : {0, 1, 3, 8})
          EXPECT_EQ(test::Rows(TraceChains(strength, ridges, t, length)), test::Rows(PlainTrace(strength, ridges, t, length)))
              << Name(s, round) << ", thresholds " << t.low << " " << t.high << ", length " << length;
    }
}

// Thinning as described: in raster order, a pixel goes whose set neighbours
// (as the sweep has left them) are two, one beside and one above or below
// it that touch, or three or more that form one 8-connected piece without
// it.
BytePlane PlainThin(const BytePlane& chains) {
  BytePlane out = chains;
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x) {
      if (!On(chains, x, y)) continue;
      BytePlane ring(3, 3);
      int32_t count = 0, sides = 0;
      for (int32_t k = 0; k < 8; ++k)
        if (On(out, x + kNeighbourX[k], y + kNeighbourY[k]))
          ring.At(1 + kNeighbourX[k], 1 + kNeighbourY[k]) = 1, ++count, sides += k % 2 == 0;
      std::vector<int32_t> sizes;
      PlainPieces(ring, sizes);
      const bool corner = count == 2 && sides == 2 && sizes.size() == 1;
      if (corner || (count >= 3 && sizes.size() == 1)) out.At(x, y) = 0;
    }
  return out;
}

TEST(ChainKernels, ThinChainsEqualsPlainThinning) {
  std::mt19937 random(23);
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 8; ++round) {
      const BytePlane chains = RandomMap(s, 0.1 + 0.1 * round, random);
      EXPECT_EQ(test::Rows(ThinChains(chains)), test::Rows(PlainThin(chains))) << Name(s, round);
      const BytePlane thinned = ThinChains(chains);
      EXPECT_EQ(thinned.values, PlainThin(chains).values) << Name(s, round);  // the values kept too
    }
}

// Bands as described: ring by ring from the chains, in raster order of the
// chain pixels and then of each ring as it was taken, every neighbour
// inside the border not yet taken whose strength reaches the bar of the
// pixel it grows from joins.
BytePlane PlainWiden(const BytePlane& chains, const FloatPlane& strength, int32_t radius, double floor, double share) {
  struct Grown {
    int32_t x, y;
    float bar;
  };
  BytePlane out = chains;
  std::vector<Grown> front, next;
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x)
      if (On(chains, x, y)) front.push_back({x, y, std::max(float(floor), float(share) * strength.At(x, y))});
  for (int32_t ring = 0; ring < radius; ++ring, front.swap(next)) {
    next.clear();
    for (const Grown& g : front)
      for (int32_t k = 0; k < 8; ++k) {
        const int32_t nx = g.x + kNeighbourX[k], ny = g.y + kNeighbourY[k];
        if (nx <= 0 || ny <= 0 || nx + 1 >= chains.width || ny + 1 >= chains.height) continue;
        if (out.At(nx, ny) || strength.At(nx, ny) < g.bar) continue;
        out.At(nx, ny) = 1;
        next.push_back({nx, ny, g.bar});
      }
  }
  return out;
}

TEST(ChainKernels, WidenAlongStrengthEqualsPlainBands) {
  std::mt19937 random(24);
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 6; ++round) {
      const BytePlane chains = RandomMap(s, round < 3 ? 0.05 : 0.2, random);
      const FloatPlane strength = RandomStrength(s, random);
      for (int32_t radius : {1, 3, 5})
        for (double share : {0.4, 0.9})
          EXPECT_EQ(WidenAlongStrength(chains, strength, radius, 4.0, share).values,
                    PlainWiden(chains, strength, radius, 4.0, share).values)
              << Name(s, round) << ", radius " << radius << ", share " << share;
    }
}

// Junctions as described: at every pixel where three or more runs of set
// neighbours meet, each branch walked from the first pixel of its run away
// from the junction, always to the first set neighbour round the ring that
// is neither within a pixel of the junction nor walked yet, for up to
// `sample` or `length` pixels, whichever is more; a branch whose mean
// strength over its first `sample` pixels is under `share` of the
// strongest there loses its first `length` pixels.
BytePlane PlainDetach(const BytePlane& chains, const FloatPlane& strength, double share, int32_t length, int32_t sample) {
  BytePlane out = chains;
  for (int32_t y = 0; y < chains.height; ++y)
    for (int32_t x = 0; x < chains.width; ++x) {
      if (!On(chains, x, y)) continue;
      auto set = [&](int32_t k) { return On(chains, x + kNeighbourX[k % 8], y + kNeighbourY[k % 8]); };
      std::vector<int32_t> starts;
      for (int32_t k = 0; k < 8; ++k)
        if (set(k) && !set(k + 7)) starts.push_back(k);
      if (starts.size() < 3) continue;
      std::vector<std::vector<std::pair<int32_t, int32_t>>> walks;
      std::vector<double> means;
      for (int32_t k : starts) {
        std::vector<std::pair<int32_t, int32_t>> walk{{x + kNeighbourX[k], y + kNeighbourY[k]}};
        while (int32_t(walk.size()) < std::max(sample, length)) {
          const auto [cx, cy] = walk.back();
          bool stepped = false;
          for (int32_t j = 0; j < 8 && !stepped; ++j) {
            const int32_t nx = cx + kNeighbourX[j], ny = cy + kNeighbourY[j];
            const bool near = std::abs(nx - x) <= 1 && std::abs(ny - y) <= 1;
            if (!On(chains, nx, ny) || near || std::find(walk.begin(), walk.end(), std::make_pair(nx, ny)) != walk.end())
              continue;
            walk.push_back({nx, ny}), stepped = true;
          }
          if (!stepped) break;
        }
        const size_t sampled = std::min(walk.size(), size_t(std::max(sample, 1)));
        double sum = 0;
        for (size_t i = 0; i < sampled; ++i) sum += strength.At(walk[i].first, walk[i].second);
        means.push_back(sum / double(sampled));
        walks.push_back(walk);
      }
      const double strongest = *std::max_element(means.begin(), means.end());
      for (size_t b = 0; b < walks.size(); ++b)
        if (means[b] < share * strongest)
          for (int32_t i = 0; i < std::min(length, int32_t(walks[b].size())); ++i) out.At(walks[b][size_t(i)].first, walks[b][size_t(i)].second) = 0;
    }
  return out;
}

TEST(ChainKernels, DetachWeakBranchesEqualsPlainJunctions) {
  std::mt19937 random(27);
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 6; ++round) {
      const BytePlane chains = ThinChains(RandomMap(s, 0.2 + 0.1 * round, random));
      const FloatPlane strength = RandomStrength(s, random);
      for (const auto& [sample, length] : {std::pair{1, 2}, std::pair{3, 2}, std::pair{6, 2}, std::pair{6, 12}})
        EXPECT_EQ(DetachWeakBranches(chains, strength, 0.6, length, sample).values,
                  PlainDetach(chains, strength, 0.6, length, sample).values)
            << Name(s, round) << ", sample " << sample << ", length " << length;
    }
}

// A closing as described: the largest value over the square of `radius`
// round each pixel (the part inside the plane), then the smallest.
BytePlane PlainClosing(const BytePlane& map, int32_t radius) {
  auto filter = [&](const BytePlane& in, bool grow) {
    BytePlane out(in.width, in.height);
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x) {
        uint8_t v = grow ? 0 : 0xff;
        for (int32_t dy = -radius; dy <= radius; ++dy)
          for (int32_t dx = -radius; dx <= radius; ++dx)
            if (in.Inside(x + dx, y + dy)) v = grow ? uint8_t(v | in.At(x + dx, y + dy)) : uint8_t(v & in.At(x + dx, y + dy));
        out.At(x, y) = v;
      }
    return out;
  };
  return filter(filter(map, true), false);
}

TEST(ChainKernels, CloseSmallGapsEqualsAPlainClosing) {
  std::mt19937 random(25);
  for (const Size& s : kSizes)
    for (int32_t round = 0; round < 4; ++round) {
      BytePlane map = RandomMap(s, 0.1 + 0.15 * round, random);
      for (uint8_t& v : map.values) v = v != 0;
      for (int32_t radius : {1, 2, 4})
        EXPECT_EQ(CloseSmallGaps(map, radius).values, PlainClosing(map, radius).values)
            << Name(s, round) << ", radius " << radius;
    }
}

}  // namespace
}  // namespace boundary
