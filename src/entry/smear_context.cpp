/*
 * Prepares the record of one call and cleans up after it: file paths, parameters, image region,
 * companion libraries and buffers. The order is Construct, TakeParameters, Setup, then Teardown.
 * Construct wipes the whole record, so it must come first, and Setup derives the region from the
 * stroke and image size that TakeParameters stored. Setup puts each handle and buffer into the
 * context or the images as it goes, which lets Teardown release what a failed Setup left behind.
 */
#include "entry/smear_context.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "entry/host_interfaces.h"

namespace morvend {
namespace {

constexpr char kModuleName[] = "Morvend.dll";
constexpr char kEdgeLibraryName[] = "Zembor_MorvendEdge.dll";
constexpr char kPathLibraryName[] = "Strevolin.dll";
constexpr char kStrokeFileName[] = "Recording Info.dat";

// An address inside this module, for the POSIX loader query.
void AddressInThisModule() {}

// Fn is deduced from the context field passed as `out`, so the export is cast to that field's type
// with no check of its real signature. A missing export leaves the field null.
template <typename Fn>
bool LookUp(platform::ModuleHandle module, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(platform::FindExport(module, name));
  return out != nullptr;
}

}  // namespace

// For "C:\Tools\Morvend.dll", 20 characters less the name's 11 gives at = 9, and the result is
// "C:\Tools\". A bare "Morvend.dll" gives an empty folder, which Construct treats as failure.
platform::NativePath ModuleFolderFromFileName(const platform::NativePath& fileName) {
  // The name must be the file's own name, not part of a folder name.
  const platform::NativePath moduleName = platform::NativeName(kModuleName);
  // Keeps the unsigned subtraction below from wrapping on a short name.
  if (fileName.size() < moduleName.size()) return {};
  const size_t at = fileName.size() - moduleName.size();
  if (!platform::SameFileName(platform::NativePathView(fileName).substr(at), moduleName)) return {};
  // Turns away names that merely end the same way, such as "OldMorvend.dll".
  if (at > 0 && fileName[at - 1] != '/' && fileName[at - 1] != '\\') return {};
  return fileName.substr(0, at);
}

bool Construct(SmearContext& context) {
  context = SmearContext{};
  const platform::NativePath folder = ModuleFolderFromFileName(platform::ModuleFileName(
      kModuleName, reinterpret_cast<const void*>(&AddressInThisModule)));
  if (folder.empty()) return false;
  context.edgeLibraryPath = folder + platform::NativeName(kEdgeLibraryName);
  context.pathLibraryPath = folder + platform::NativeName(kPathLibraryName);
  context.strokeFilePath = folder + platform::NativeName(kStrokeFileName);
  return true;
}

void TakeParameters(SmearContext& context, const SmearParams& params, PathVector* path) {
  ImageSource* source = CurrentHost().imageSource;
  // Without an image source both sizes are 0, so the region comes out empty and Setup fails.
  context.imageWidth = source ? source->Width() : 0;
  context.imageHeight = source ? source->Height() : 0;
  context.strokeStart = params.strokeStart;
  context.strokeEnd = params.strokeEnd;
  context.cornerScale = params.cornerScale;
  context.greyEdges = params.greyEdges;
  context.detectorOption = params.detectorOption;
  context.singlePiece = params.singlePiece;
  context.closePath = params.closePath;
  context.fitTolerance = double(params.fitToleranceX2) * 0.5;
  // A path of one point is emptied in the caller's own vector, so hasPath means at least two
  // points.
  if (path != nullptr && path->size() < 2) path->clear();
  context.pathVector = path;
  context.hasPath = path != nullptr && !path->empty();
}

// Example: a stroke from (100, 100) to (700, 300) on a 2000 by 1500 image has midpoint (400, 200)
// and half-extents 300 and 100. The reach is max(600, 200, 400) = 600, and clipping gives x 0 to
// 1000 and y 0 to 800.
IntRect ComputeRoi(IntPoint strokeStart, IntPoint strokeEnd, int32_t imageWidth,
                   int32_t imageHeight) {
  // 64-bit throughout: stroke points may be anywhere in the int32 range.
  const int64_t x0 = strokeStart.x, y0 = strokeStart.y;
  const int64_t x1 = strokeEnd.x, y1 = strokeEnd.y;
  const int64_t cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;  // truncates toward zero
  // Both ends are measured because the truncated midpoint can sit off centre: for x 0 and 3 it is
  // 1, and the distances are 1 and 2.
  const int64_t hx = std::max(std::llabs(x0 - cx), std::llabs(x1 - cx));
  const int64_t hy = std::max(std::llabs(y0 - cy), std::llabs(y1 - cy));
  const int64_t reach = std::max<int64_t>(
      {int64_t(std::trunc(2.0 * double(hx))), int64_t(std::trunc(2.0 * double(hy))), kMinimumReach});
  IntRect roi;
  // Clipping comes before narrowing, so each bound fits 32 bits. A stroke far outside the image
  // can leave x1 at or below x0, which Setup rejects.
  roi.x0 = int32_t(std::max<int64_t>(cx - reach, 0));
  roi.y0 = int32_t(std::max<int64_t>(cy - reach, 0));
  roi.x1 = int32_t(std::min<int64_t>(cx + reach, imageWidth));
  roi.y1 = int32_t(std::min<int64_t>(cy + reach, imageHeight));
  return roi;
}

bool Setup(SmearContext& context, StageImages& images) {
  // 1-2. ROI, and the stroke relative to it. An ROI without area (or one
  // whose area does not fit 32 bits) keeps zero sizes, so that the buffer
  // allocations below fail.
  context.roiRect = ComputeRoi(context.strokeStart, context.strokeEnd, context.imageWidth,
                               context.imageHeight);
  const IntRect& roi = context.roiRect;
  const int64_t width = int64_t(roi.x1) - roi.x0;
  const int64_t height = int64_t(roi.y1) - roi.y0;
  // The product is taken in 64 bits: 50000 by 50000 is 2500000000, above the 32-bit limit, so
  // roiArea stays 0.
  if (width > 0 && height > 0 && width * height <= std::numeric_limits<int32_t>::max()) {
    context.roiWidth = int32_t(width);
    context.roiHeight = int32_t(height);
    context.roiArea = int32_t(width * height);
    // Every stroke coordinate lies at or beyond the ROI origin, so these fit.
    context.roiStrokeStart = {context.strokeStart.x - roi.x0, context.strokeStart.y - roi.y0};
    context.roiStrokeEnd = {context.strokeEnd.x - roi.x0, context.strokeEnd.y - roi.y0};
  }

  // 3. Channels.
  ImageSource* source = CurrentHost().imageSource;
  context.channelCount = source ? source->ChannelCount(1) : 0;

  // 4-5. Companion libraries; nothing is loaded when the paths are unknown.
  if (context.edgeLibraryPath.empty() || context.pathLibraryPath.empty()) return false;
  context.edgeLibrary = platform::LoadModule(context.edgeLibraryPath);
  if (context.edgeLibrary == nullptr) return false;
  if (!LookUp(context.edgeLibrary, "Ix_ImageEdgesDetect", context.Ix_ImageEdgesDetect)) return false;
  context.pathLibrary = platform::LoadModule(context.pathLibraryPath);
  if (context.pathLibrary == nullptr) return false;
  if (!LookUp(context.pathLibrary, "Strevolin", context.Strevolin)) return false;
  if (!LookUp(context.pathLibrary, "SplitBezier", context.SplitBezier)) return false;
  if (!LookUp(context.pathLibrary, "BezierFixed", context.BezierFixed)) return false;
  if (!LookUp(context.pathLibrary, "BezierSmoothLink2", context.BezierSmoothLink2)) return false;

  // 6. Allocator.
  context.allocator = CurrentHost().allocator;
  if (context.allocator == nullptr) return false;

  // 7. Buffers.
  if (context.roiArea <= 0) return false;
  // One row per channel: an 800 by 800 region with 3 channels takes 3 rows of 640000 bytes.
  if (!AllocateImage(context.allocator, images.channelPlanes, context.roiArea,
                     context.channelCount))
    return false;
  for (ByteImage* image : {&images.edgeMap, &images.edgeImageA, &images.edgeImageB}) {
    if (!AllocateImage(context.allocator, *image, context.roiWidth, context.roiHeight)) return false;
  }
  return true;
}

// After an early failure the allocator, handles and images may still be unset, and they are passed
// on as they are. The entry points are cleared because they would dangle once their library is
// unloaded.
void Teardown(SmearContext& context, StageImages& images) {
  FreeImage(context.allocator, images.channelPlanes);
  FreeImage(context.allocator, images.edgeMap);
  FreeImage(context.allocator, images.edgeImageA);
  FreeImage(context.allocator, images.edgeImageB);
  platform::UnloadModule(context.edgeLibrary);
  context.edgeLibrary = nullptr;
  platform::UnloadModule(context.pathLibrary);
  context.pathLibrary = nullptr;
  context.Strevolin = nullptr;
  context.SplitBezier = nullptr;
  context.BezierFixed = nullptr;
  context.Ix_ImageEdgesDetect = nullptr;
  context.BezierSmoothLink2 = nullptr;
  context.edgeLibraryPath.clear();
  context.pathLibraryPath.clear();
  context.strokeFilePath.clear();
}

}  // namespace morvend
