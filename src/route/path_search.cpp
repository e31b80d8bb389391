/*
 * Sets up a route search and drives it by one of two ways. RunSearch builds the whole crack graph
 * in a host-allocated node table and searches that, so it needs DescribeSearch and then
 * CreateNodeTable first. FindRoute needs only the inputs and the lattice size, and hands them to
 * SearchLattice without creating a table.
 */
#include "route/path_search.h"

#include <new>

#include "route/lattice_search.h"
#include "route/shortest_path.h"

namespace morvend {

void DescribeSearch(PathSearch& search, const std::vector<Point2d>& contourPoints, IntRect roi,
                    Point2d start, Point2d end, const ByteImage& edgeImageA,
                    const ByteImage& edgeImageB, const ByteImage& blockingMask) {
  // This also drops the node table pointer without freeing it, so describe a search before
  // CreateNodeTable or after FreeNodeTable.
  search = PathSearch{};
  search.contourPoints = &contourPoints;
  search.roi = roi;
  search.start = start;
  search.end = end;
  search.edgeImageA = edgeImageA;
  search.edgeImageB = edgeImageB;
  search.blockingMask = blockingMask;
}

bool TakeAllocator(PathSearch& search, HostAllocator* allocator) {
  if (allocator == nullptr) return false;
  search.allocator = allocator;
  search.width = search.roi.x1 - search.roi.x0;
  search.height = search.roi.y1 - search.roi.y0;
  // Corners outnumber pixels by one along each axis: a ROI with x from 10 to 14 has 4 pixel
  // columns and 5 corner columns.
  search.latticeWidth = search.width + 1;
  search.latticeHeight = search.height + 1;
  return true;
}

bool CreateNodeTable(PathSearch& search, HostAllocator* allocator) {
  if (!TakeAllocator(search, allocator)) return false;
  // A table that already exists is kept; BuildGraph frees its old array before filling it again.
  if (search.nodes == nullptr) search.nodes = new (std::nothrow) NodeTable{};
  return search.nodes != nullptr;
}

int32_t RunSearch(PathSearch& search, std::vector<Point2d>& route) {
  route.clear();
  if (int32_t code = BuildGraph(search)) return code;
  return FindPath(search, route) ? kMorvendOk : kMorvendNoRoute;
}

void FreeNodeTable(PathSearch& search) {
  if (search.nodes == nullptr) return;
  // The array goes first, since only the table holds its address.
  if (search.nodes->array != nullptr && search.allocator != nullptr) {
    search.allocator->Free(search.nodes->array);
  }
  delete search.nodes;
  search.nodes = nullptr;
}

StageResult<std::vector<Point2d>> FindRoute(const SmearContext& context, const EdgeImages& edges,
                                            const ContourResult& contour,
                                            const ByteImage& blockingMask) {
  // The search links the graph's nodes as it reaches them: the route of
  // RunSearch, without building the whole graph first.
  PathSearch search;
  DescribeSearch(search, contour.points, context.roiRect, contour.snapStart, contour.snapEnd,
                 edges.edgeImageA, edges.edgeImageB, blockingMask);
  // Must follow DescribeSearch, whose reset clears the region.
  search.region = &contour.region;
  if (!TakeAllocator(search, context.allocator)) return StageFailure{kMorvendFailure};
  std::vector<Point2d> route;
  if (int32_t code = SearchLattice(search, route)) return StageFailure{code};
  return route;
}

}  // namespace morvend
