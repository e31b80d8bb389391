#include "stage_probe.h"

#include "contour/follow_contour.h"
#include "edges/edge_map.h"
#include "entry/host_interfaces.h"
#include "entry/smear_context.h"
#include "joining/join_path.h"
#include "joining/stroke_record.h"
#include "route/blocking_mask.h"
#include "route/path_search.h"

namespace morvend::bench {
namespace {

constexpr char kMemoryOnlyRecord[] = "no such folder (stage probe)/Recording Info.dat";

void RememberStroke(const platform::NativePath& recordPath, const LastStroke& stroke) {
  SmearContext delivered;
  delivered.strokeFilePath = recordPath;
  delivered.strokeStart = {stroke[0], stroke[1]};
  delivered.strokeEnd = {stroke[2], stroke[3]};
  RememberDeliveredStroke(delivered);  // its file write fails: the folder is missing
}

// The stages as RunPipeline runs them, stopping after the route; the search
// is driven here rather than through FindRoute so that its graph can be read.
StageProbe RunStages(const SmearContext& context, StageImages& images) {
  StageProbe probe;
  probe.roiWidth = context.roiWidth, probe.roiHeight = context.roiHeight;
  auto edges = BuildEdgeMap(context, images);
  if ((probe.code = edges.code) != kMorvendOk) return probe;

  const auto followed = FollowContour(context, edges.value.edgeMap);
  if ((probe.code = followed.code) != kMorvendOk) return probe;
  const ContourResult& contour = followed.value;
  const std::vector<Point2d> points = ContourPoints(contour);
  probe.regionPixels = int64_t(points.size());
  probe.regionShare = double(probe.regionPixels) / double(context.roiArea);

  const auto joinPoints = JoinExistingPath(context);
  probe.code = kMorvendFailure;
  if (!joinPoints) return probe;
  const auto mask = BuildBlockingMask(context, joinPoints.value, contour.snapStart);
  if (!mask) return probe;

  ScopedPathSearch search;
  DescribeSearch(search.get(), points, context.roiRect, contour.snapStart, contour.snapEnd,
                 images.edgeImageA, images.edgeImageB, mask.value.get());
  if (!CreateNodeTable(search.get(), context.allocator)) return probe;
  std::vector<Point2d> route;
  probe.code = RunSearch(search.get(), route);
  probe.graphNodes = search.get().nodes->count;
  if (probe.code == kMorvendOk) probe.routeCorners = int32_t(route.size());
  return probe;
}

}  // namespace

StageProbe ProbeStages(host::MemoryImage& image, const SmearParams& params, const PathVector& path,
                       const std::string& moduleFolder, const std::optional<LastStroke>& lastStroke) {
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  const HostInterfaces before = CurrentHost();
  CurrentHost() = HostInterfaces{&image, &allocator, &converter};

  SmearContext context;
  const std::string folder = moduleFolder + "/";
  context.edgeLibraryPath = platform::NativeName((folder + "Zembor_MorvendEdge.dll").c_str());
  context.pathLibraryPath = platform::NativeName((folder + "Strevolin.dll").c_str());
  context.strokeFilePath = platform::NativeName((folder + "Recording Info.dat").c_str());
  if (lastStroke) {
    // Kept in this process's memory only, under a record path in a folder
    // that does not exist: no file is read or written, and the module's own
    // record stays as the module left it.
    context.strokeFilePath = platform::NativeName((folder + kMemoryOnlyRecord).c_str());
    RememberStroke(context.strokeFilePath, *lastStroke);
  }
  PathVector existing = path;  // the call may empty a one-node path
  StageImages images;
  StageProbe probe;
  try {
    TakeParameters(context, params, &existing);
    if (Setup(context, images)) probe = RunStages(context, images);
  } catch (...) {
    probe = StageProbe{};
  }
  Teardown(context, images);
  CurrentHost() = before;
  return probe;
}

}  // namespace morvend::bench
