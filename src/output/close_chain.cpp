#include "output/close_chain.h"

#include <cmath>

#include "entry/bezier_chain.h"
#include "merge/vector_angle.h"
#include "output/library_calls.h"

namespace morvend {
namespace {

// The splice keeps everything between the first and last segments; with fewer
// points those two segments overlap and there is no middle to keep.
constexpr size_t kMinimumLinkedChain = 8;

// Angle at `o` between a - o and b - o; NaN when either vector has no length.
double AngleAt(Point2d o, Point2d a, Point2d b) {
  return AngleBetween({a.x - o.x, a.y - o.y}, {b.x - o.x, b.y - o.y});
}

// The smooth link: two segments that share their middle point.
constexpr size_t kLinkPoints = 2 * kSegmentPoints - 1;

// Two whole halves around a shared middle point: 7, 13, 19, ... points.
bool IsLink(const std::vector<Point2d>& link) {
  return link.size() >= kLinkPoints && (link.size() - 1) % (kLinkPoints - 1) == 0;
}

void Snap(std::vector<Point2d>& chain) { chain.back() = chain.front(); }

}  // namespace

void CloseChain(const SmearContext& context, std::vector<Point2d>& chain) {
  const size_t n = chain.size();
  if (n < kSegmentPoints) return;
  // A NaN angle fails this test on purpose: a zero-length handle gives no
  // evidence of a corner, so the smooth link is tried.
  if (AngleAt(chain[0], chain[1], chain[n - 3]) < kCornerAngle || n < kMinimumLinkedChain) {
    Snap(chain);
    return;
  }
  std::vector<Point2d> first{chain[3], chain[2], chain[1], chain[0]};
  std::vector<Point2d> last{chain[n - 1], chain[n - 2], chain[n - 3], chain[n - 4]};
  std::vector<Point2d> link;
  if (!TrySmoothLink(context, first, last, link) || !IsLink(link)) {
    Snap(chain);
    return;
  }
  // The link runs backwards: its first half reversed opens the chain, its
  // second half reversed closes it, both ending on the shared middle point.
  const size_t middle = link.size() / 2;
  std::vector<Point2d> closed;
  closed.reserve(n + link.size() - kLinkPoints);
  closed.insert(closed.end(), link.rend() - middle - 1, link.rend());
  closed.insert(closed.end(), chain.begin() + kSegmentPoints, chain.end() - kSegmentPoints);
  closed.insert(closed.end(), link.rbegin(), link.rend() - middle);
  chain.swap(closed);
}

}  // namespace morvend
