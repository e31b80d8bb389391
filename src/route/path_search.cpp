#include "route/path_search.h"

namespace morvend {

void Init(PathSearch& search, const std::vector<Point2d>& contourPoints, IntRect roi,
          Point2d start, Point2d end, const ByteImage& edgeImageA, const ByteImage& edgeImageB,
          const ByteImage& blockingMask) {
  search = PathSearch{};
  search.contourPoints = &contourPoints;
  search.roi = roi;
  search.start = start;
  search.end = end;
  search.edgeImageA = edgeImageA;
  search.edgeImageB = edgeImageB;
  search.blockingMask = blockingMask;
}

bool Prepare(PathSearch& search, HostAllocator* allocator) {
  search.allocator = allocator;
  return allocator != nullptr;
}

int32_t RunSearch(PathSearch& /*search*/, std::vector<Point2d>& route) {
  route.clear();
  return 0;
}

void Release(PathSearch& search) { search.nodes = nullptr; }

}  // namespace morvend
