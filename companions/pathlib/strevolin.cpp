// Strevolin: the pixels along a cubic Bezier node path as a 4-connected chain.
//
// Segment i runs from nodes[i].anchor with handles nodes[i].outHandle and
// nodes[i+1].inHandle to nodes[i+1].anchor (the first node's inHandle and the
// last node's outHandle are not part of the path). Each segment is flattened
// by adaptive de Casteljau halving until its control points lie within
// kFlatness of the chord; each chord is then walked pixel by pixel through
// the grid cells it crosses, one step in x or y at a time. The chain starts
// at the first anchor's pixel, ends at the last anchor's pixel (pixel =
// floor of the coordinates) and never holds the same pixel twice in a row.
// A pixel's centre lies within kFlatness + sqrt(2)/2 (below 0.91) of the
// curve, and every point of the curve lies that close to a chain pixel's
// centre. A one-node path gives its anchor's pixel.
//
// Work and memory are proportional to the curve's length. Before anything
// is allocated the chain's length is bounded from above by the control
// polygon's L1 length (which bounds the curve's L1 length) plus six steps
// a segment (x and y each change direction at most twice on a cubic, and
// each monotone run can add one step through the chord sampling), plus one.
//
// Return codes (non-zero: nothing is committed):
//   0 success, the chain committed into result.target;
//   1 null or empty nodes, or a holder without target or commit;
//   2 a point the path uses is not finite (NaN, infinity);
//   3 a point the path uses lies beyond kCoordinateLimit in x or y;
//   4 the chain could exceed kMaxChainPixels positions;
//   5 memory exhaustion or any other exception.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "strevolin.h"

namespace {

constexpr int32_t kRasterOk = 0;
constexpr int32_t kRasterBadArguments = 1;
constexpr int32_t kRasterNotFinite = 2;
constexpr int32_t kRasterTooFar = 3;
constexpr int32_t kRasterTooLong = 4;
constexpr int32_t kRasterFailed = 5;

// 2^24: far beyond any image, and doubles there still resolve 2^-28 pixels.
constexpr double kCoordinateLimit = 16777216.0;
// 2^22 positions (32 MiB); a path's tail is a few hundred.
constexpr double kMaxChainPixels = 4194304.0;
// Chord-to-curve distance at which a piece counts as straight, pixels.
constexpr double kFlatness = 0.2;
// Each halving quarters a piece's second differences; 32 levels take any
// admissible segment far below kFlatness.
constexpr int kMaxDepth = 32;

struct Cubic {
  Point2d p[4];
};

Point2d Mid(Point2d a, Point2d b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

void Halve(const Cubic& c, Cubic& left, Cubic& right) {
  const Point2d ab = Mid(c.p[0], c.p[1]), bc = Mid(c.p[1], c.p[2]), cd = Mid(c.p[2], c.p[3]);
  const Point2d abc = Mid(ab, bc), bcd = Mid(bc, cd);
  const Point2d middle = Mid(abc, bcd);
  left = {{c.p[0], ab, abc, middle}};
  right = {{middle, bcd, cd, c.p[3]}};
}

double DistanceToSegment(Point2d p, Point2d a, Point2d b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double lengthSquared = dx * dx + dy * dy;
  double t = 0.0;
  if (lengthSquared > 0.0) {
    t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  }
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The curve lies in the hull of its control points, so its distance from
// the chord is at most the handles' distance from it (and the other way
// round, since the curve runs from one end of the chord to the other).
bool IsFlat(const Cubic& c) {
  return DistanceToSegment(c.p[1], c.p[0], c.p[3]) <= kFlatness &&
         DistanceToSegment(c.p[2], c.p[0], c.p[3]) <= kFlatness;
}

int32_t PixelOf(double coordinate) { return static_cast<int32_t>(std::floor(coordinate)); }

// Appends the grid cells that chords cross, as 4-neighbour steps.
struct PixelWalk {
  std::vector<IntPoint>& chain;
  size_t capacity;  // the proven bound; exceeding it means a fault
  IntPoint at;

  bool Push(IntPoint p) {
    if (chain.size() >= capacity) return false;
    chain.push_back(p);
    return true;
  }

  // From the current pixel (the pixel of `from`) to the pixel of `to`. The
  // step counts are fixed beforehand, so the walk ends exactly there.
  bool Chord(Point2d from, Point2d to) {
    const int32_t tx = PixelOf(to.x), ty = PixelOf(to.y);
    int64_t stepsX = std::llabs(int64_t(tx) - at.x), stepsY = std::llabs(int64_t(ty) - at.y);
    const int32_t sx = tx > at.x ? 1 : -1, sy = ty > at.y ? 1 : -1;
    const double dx = to.x - from.x, dy = to.y - from.y;
    // Parameter along the chord of the next vertical and horizontal cell
    // border; a non-zero step count implies a non-zero extent.
    double nextX = stepsX ? (double(sx > 0 ? at.x + 1 : at.x) - from.x) / dx : INFINITY;
    double nextY = stepsY ? (double(sy > 0 ? at.y + 1 : at.y) - from.y) / dy : INFINITY;
    const double deltaX = stepsX ? 1.0 / std::fabs(dx) : 0.0;
    const double deltaY = stepsY ? 1.0 / std::fabs(dy) : 0.0;
    while (stepsX > 0 || stepsY > 0) {
      if (stepsX > 0 && (stepsY == 0 || nextX <= nextY)) {
        at.x += sx, nextX += deltaX, --stepsX;
      } else {
        at.y += sy, nextY += deltaY, --stepsY;
      }
      if (!Push(at)) return false;
    }
    return true;
  }
};

bool WalkSegment(const Cubic& segment, PixelWalk& walk) {
  struct Piece {
    Cubic cubic;
    int depth;
  };
  // Depth-first, left half first; at most one pending right half per level.
  Piece stack[kMaxDepth + 1];
  int size = 0;
  stack[size++] = {segment, 0};
  while (size > 0) {
    const Piece piece = stack[--size];
    if (piece.depth >= kMaxDepth || IsFlat(piece.cubic)) {
      if (!walk.Chord(piece.cubic.p[0], piece.cubic.p[3])) return false;
      continue;
    }
    Cubic left, right;
    Halve(piece.cubic, left, right);
    stack[size++] = {right, piece.depth + 1};
    stack[size++] = {left, piece.depth + 1};
  }
  return true;
}

int32_t CheckPoint(Point2d p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return kRasterNotFinite;
  if (std::fabs(p.x) > kCoordinateLimit || std::fabs(p.y) > kCoordinateLimit) return kRasterTooFar;
  return kRasterOk;
}

Cubic SegmentAt(const std::vector<PathNode>& nodes, size_t i) {
  return {{nodes[i].anchor, nodes[i].outHandle, nodes[i + 1].inHandle, nodes[i + 1].anchor}};
}

double L1(Point2d a, Point2d b) { return std::fabs(b.x - a.x) + std::fabs(b.y - a.y); }

// Checks every point the path uses and bounds the chain's length.
int32_t ChainBound(const std::vector<PathNode>& nodes, double& bound) {
  if (int32_t code = CheckPoint(nodes[0].anchor)) return code;
  bound = 1.0;
  for (size_t i = 0; i + 1 < nodes.size(); ++i) {
    const Cubic c = SegmentAt(nodes, i);
    for (int k = 1; k < 4; ++k)
      if (int32_t code = CheckPoint(c.p[k])) return code;
    bound += L1(c.p[0], c.p[1]) + L1(c.p[1], c.p[2]) + L1(c.p[2], c.p[3]) + 6.0;
    if (bound > kMaxChainPixels) return kRasterTooLong;
  }
  return kRasterOk;
}

int32_t RasterizePath(const std::vector<PathNode>& nodes, std::vector<IntPoint>& chain) {
  double bound = 0.0;
  if (int32_t code = ChainBound(nodes, bound)) return code;
  // Two positions of slack for rounding in the bound's sum.
  PixelWalk walk{chain, size_t(bound) + 2, {PixelOf(nodes[0].anchor.x), PixelOf(nodes[0].anchor.y)}};
  if (!walk.Push(walk.at)) return kRasterFailed;
  for (size_t i = 0; i + 1 < nodes.size(); ++i)
    if (!WalkSegment(SegmentAt(nodes, i), walk)) return kRasterFailed;
  return kRasterOk;
}

}  // namespace

extern "C" MORVEND_EXPORT int32_t Strevolin(std::vector<PathNode>* nodes,
                                            ResultHolder<IntPoint> result) {
  if (nodes == nullptr || nodes->empty() || result.target == nullptr || result.commit == nullptr)
    return kRasterBadArguments;
  // The holder is this call's own copy: a `produced` made here is reachable
  // by no one else, so it is freed here on every way out.
  const bool makesProduced = result.produced == nullptr;
  try {
    std::vector<IntPoint> chain;
    if (int32_t code = RasterizePath(*nodes, chain)) return code;
    MorvendProducedVector(&result) = std::move(chain);
    result.commit(&result);
  } catch (...) {
    if (makesProduced && result.produced != nullptr) MorvendReleaseResult(&result);
    return kRasterFailed;
  }
  if (makesProduced && result.produced != nullptr) MorvendReleaseResult(&result);
  return kRasterOk;
}
