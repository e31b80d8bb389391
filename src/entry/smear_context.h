// The per-call record that one call of Alg_Smear builds on its stack and hands
// to every stage: companion file paths, the caller's parameters, the region
// of interest (ROI), the allocator and the companion libraries' entry points.
// Setup fills it; the stages only read it. The ROI images the stages write
// travel beside it, in StageImages.
#ifndef MORVEND_ENTRY_SMEAR_CONTEXT_H
#define MORVEND_ENTRY_SMEAR_CONTEXT_H

#include <cstdint>
#include <string>

#include "entry/byte_image.h"
#include "morvend.h"
#include "platform/module_services.h"
#include "strevolin.h"
#include "zembor_edge.h"

namespace morvend {

constexpr int32_t kMinimumReach = 400;  // ROI half-size for short strokes, pixels

struct SmearContext {
  // Wide strings on Windows, so that any folder name survives.
  platform::NativePath edgeLibraryPath;
  platform::NativePath pathLibraryPath;
  platform::NativePath strokeFilePath;
  int32_t roiWidth = 0;
  int32_t roiHeight = 0;
  int32_t roiArea = 0;
  int32_t channelCount = 0;
  int32_t cornerScale = 6;
  int32_t imageWidth = 0;
  int32_t imageHeight = 0;
  bool hasPath = false;
  platform::ModuleHandle edgeLibrary = nullptr;
  platform::ModuleHandle pathLibrary = nullptr;
  StrevolinFn Strevolin = nullptr;
  SplitBezierFn SplitBezier = nullptr;
  BezierFixedFn BezierFixed = nullptr;
  EdgeDetectFn Ix_ImageEdgesDetect = nullptr;
  BezierSmoothLink2Fn BezierSmoothLink2 = nullptr;
  HostAllocator* allocator = nullptr;
  int32_t windowMode = 10;  // half-size of the search windows at the stroke's ends, pixels
  uint8_t greyEdges = 0;
  uint8_t detectorOption = 0;
  uint8_t singlePiece = 0;
  uint8_t closePath = 0;
  double fitTolerance = 5.0;
  IntPoint strokeStart{0, 0};  // image pixels, as the host passed them
  IntPoint strokeEnd{0, 0};
  IntRect roiRect{0, 0, 0, 0};
  IntPoint roiStrokeStart{0, 0};  // the stroke's ends relative to roiRect's origin (Setup)
  IntPoint roiStrokeEnd{0, 0};
  PathVector* pathVector = nullptr;
};

// The ROI images the stages own: Setup allocates them, the edge stage fills
// them, contour following may dilate the edge map, Teardown frees them.
struct StageImages {
  ByteImage channelPlanes;  // channelCount rows of roiArea bytes
  ByteImage edgeMap;
  ByteImage edgeImageA;
  ByteImage edgeImageB;
};

// Folder of the module file `fileName`, with its trailing separator, when the
// file is called "Morvend.dll" (on Windows in any case, as the file system
// finds it; exactly on POSIX); empty otherwise.
platform::NativePath ModuleFolderFromFileName(const platform::NativePath& fileName);

// Derives the three file paths from the module's own file name. False when the
// module's file is not called "Morvend.dll": the paths then stay empty and
// Setup refuses to load anything.
bool Construct(SmearContext& context);
void TakeParameters(SmearContext& context, const SmearParams& params, PathVector* path);
// ROI, both companion libraries and their five exports, the allocator and the
// four ROI images. False at the first failure; what was obtained stays for
// Teardown.
bool Setup(SmearContext& context, StageImages& images);
// Releases everything; safe after any partial setup.
void Teardown(SmearContext& context, StageImages& images);

// The ROI of a stroke on an image of the given size (before clipping to a
// non-empty area is checked): a square of reach max(2·half-extent, 400)
// around the stroke's midpoint, clipped to the image.
IntRect ComputeRoi(IntPoint strokeStart, IntPoint strokeEnd, int32_t imageWidth,
                   int32_t imageHeight);

}  // namespace morvend

#endif
