#include "junction_bands.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "chain_ends.h"
#include "edge_tracing.h"

namespace zembor {
namespace {

// Rows of 0/1 bytes grown by `reach` pixels each way (a square), in place:
// a running count along each row, then one down each column, so the cost
// does not depend on the reach.
void DilateSquare(std::vector<uint8_t>& cells, int32_t width, int32_t height, int32_t reach) {
  const auto w = size_t(width);
  std::vector<uint8_t> row(w);
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* r = cells.data() + size_t(y) * w;
    std::copy(r, r + w, row.begin());
    int32_t count = 0;
    for (int32_t x = 0; x < std::min(reach, width); ++x) count += row[size_t(x)];
    for (int32_t x = 0; x < width; ++x) {
      if (x + reach < width) count += row[size_t(x + reach)];
      if (x - reach - 1 >= 0) count -= row[size_t(x - reach - 1)];
      r[x] = uint8_t(count > 0);
    }
  }
  // Down the columns, a row of counts at a time.
  std::vector<uint8_t> rows(cells);
  std::vector<int16_t> counts(w, 0);
  auto add = [&](int32_t y, int16_t sign) {
    const uint8_t* r = rows.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) counts[x] = int16_t(counts[x] + sign * r[x]);
  };
  for (int32_t y = 0; y < std::min(reach, height); ++y) add(y, 1);
  for (int32_t y = 0; y < height; ++y) {
    if (y + reach < height) add(y + reach, 1);
    if (y - reach - 1 >= 0) add(y - reach - 1, -1);
    uint8_t* r = cells.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) r[x] = uint8_t(counts[x] > 0);
  }
}

// The runs of edge pixels round the ring of a pixel's eight neighbours
// (NeighbourMask's bits): three or more where chains branch. A pixel inside
// a chain that turns sharply may have three neighbours, two of them side by
// side: one run, not a branch.
int Branches(uint32_t ring) {
  // NeighbourMask's bit of each neighbour, going round the ring.
  constexpr int kRound[8] = {0, 1, 2, 4, 7, 6, 5, 3};
  int runs = 0;
  for (int k = 0; k < 8; ++k) {
    const bool here = (ring >> kRound[k]) & 1, before = (ring >> kRound[(k + 7) % 8]) & 1;
    runs += int(here && !before);
  }
  return runs;
}

// cos(100 degrees): a chain whose arms meet at a smaller angle turns sharply.
constexpr double kTipCosine = -0.17;

// The chains' pixels as 0/1 bytes, without the spurs of one or two pixels
// that thinning leaves at the tip of a sharp corner: there an end and a
// junction sit side by side, and a band would fill the tip's inside, which
// the route would then cut across.
std::vector<uint8_t> ChainsWithoutSpurs(const std::vector<uint8_t>& classes, int32_t width, int32_t height) {
  std::vector<uint8_t> chains(classes.size(), 0);
  const uint8_t* c = classes.data();
  std::vector<size_t> ends;
  for (int32_t y = 1; y < height - 1; ++y) {
    const size_t first = size_t(y) * size_t(width) + 1, last = first + size_t(width) - 2;
    for (size_t i = NextWith(c, first, last, kEdge); i < last; i = NextWith(c, i + 1, last, kEdge)) {
      if (c[i] != kEdge) continue;
      chains[i] = 1;
      if (IsChainEnd(c + i, ptrdiff_t(width))) ends.push_back(i);
    }
  }
  const auto w = ptrdiff_t(width);
  const ptrdiff_t step[8] = {-w - 1, -w, -w + 1, -1, 1, w - 1, w, w + 1};
  auto ring = [&](size_t i) { return NeighbourMask(chains.data() + i, w, 1, 1); };
  // The one neighbour of pixel i other than `besides`, or i when there is
  // not exactly one.
  auto onward = [&](size_t i, size_t besides) {
    size_t next = i;
    int32_t count = 0;
    for (uint32_t bits = ring(i); bits != 0; bits &= bits - 1) {
      const auto n = size_t(ptrdiff_t(i) + step[__builtin_ctz(bits)]);
      if (n != besides) next = n, ++count;
    }
    return count == 1 ? next : i;
  };
  // Whether the chain turns sharply at junction j, the spur's pixels left
  // aside: its two other arms, followed three pixels out, meet at an angle
  // below kTipAngle. Where a spur sticks out of a straight chain (a
  // T-junction) it is kept.
  auto atTip = [&](size_t j, size_t spurStart) {
    size_t arm[2];
    int32_t arms = 0;
    for (uint32_t bits = ring(j); bits != 0; bits &= bits - 1) {
      const auto n = size_t(ptrdiff_t(j) + step[__builtin_ctz(bits)]);
      if (n == spurStart) continue;
      if (arms == 2) return false;
      arm[arms++] = n;
    }
    if (arms != 2) return false;
    double vx[2], vy[2];
    for (int32_t k = 0; k < 2; ++k) {
      size_t at = arm[k], from = j;
      for (int32_t length = 1; length < 3; ++length) {
        const size_t next = onward(at, from);
        if (next == at || next == arm[1 - k]) break;
        from = at, at = next;
      }
      vx[k] = double(ptrdiff_t(at % size_t(width)) - ptrdiff_t(j % size_t(width)));
      vy[k] = double(ptrdiff_t(at / size_t(width)) - ptrdiff_t(j / size_t(width)));
    }
    const double dot = vx[0] * vx[1] + vy[0] * vy[1];
    return dot > kTipCosine * std::hypot(vx[0], vy[0]) * std::hypot(vx[1], vy[1]);
  };
  for (const size_t end : ends) {
    const size_t second = onward(end, end);
    if (second == end) continue;
    if (Branches(ring(second)) >= 3) {
      if (atTip(second, end)) chains[end] = 0;
      continue;
    }
    const size_t third = onward(second, end);
    if (third != second && Branches(ring(third)) >= 3 && atTip(third, second)) chains[end] = chains[second] = 0;
  }
  return chains;
}

}  // namespace

size_t AddJunctionBands(const std::vector<uint8_t>& classes, const uint16_t* codes, uint16_t bandCode,
                        int32_t width, int32_t height, uint8_t on, uint8_t* edgeMap) {
  if (width < 3 || height < 3) return 0;
  const auto w = ptrdiff_t(width);
  const size_t area = classes.size();
  const uint8_t* c = classes.data();
  // The knots, then the squares around them and around the chains.
  std::vector<uint8_t> nearChain = ChainsWithoutSpurs(classes, width, height), nearKnot(area, 0);
  for (int32_t y = 1; y < height - 1; ++y) {
    const size_t first = size_t(y) * size_t(width) + 1, last = first + size_t(width) - 2;
    for (size_t i = NextWith(nearChain.data(), first, last, 1); i < last; i = NextWith(nearChain.data(), i + 1, last, 1)) {
      const uint32_t ring = NeighbourMask(nearChain.data() + i, w, 1, 1);
      nearKnot[i] = uint8_t(OneBit(ring) || Branches(ring) >= 3);
    }
  }
  DilateSquare(nearKnot, width, height, kKnotReach);
  DilateSquare(nearChain, width, height, kBandReach);
  // The outermost rows and columns stay empty, as the chains leave them.
  size_t added = 0;
  for (int32_t y = 1; y < height - 1; ++y)
    for (size_t i = size_t(y) * size_t(width) + 1, end = i + size_t(width) - 2; i < end; ++i)
      if ((nearKnot[i] & nearChain[i]) != 0 && c[i] != kEdge && codes[i] >= bandCode) {
        edgeMap[i] = on;
        ++added;
      }
  return added;
}

}  // namespace zembor
