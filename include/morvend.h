// Morvend: an edge-snapping pen for raster image editors.
//
// One exported function, Alg_Smear, takes a short stroke that the user drew
// roughly along an object's outline, finds the object's edge near the stroke,
// follows it from the stroke's start to its end, fits the route with cubic
// Bezier segments and joins them to the path drawn so far.
//
// Usage (a host that loads the module at run time, as an editor does; on
// POSIX dlopen and dlsym take the places of LoadLibraryW and GetProcAddress):
//
//     HMODULE module = LoadLibraryW(L"C:\\...\\Morvend.dll");  // full path
//     auto smear = (MorvendAlgSmearFn)GetProcAddress(module, "Alg_Smear");
//     HostServices services{&image, &allocator, nullptr, &converter};
//     SmearParams params{{x0, y0}, {x1, y1}, 0, 0, 0, 0, 6, 10};
//     PathVector path;                      // the nodes drawn so far: none yet
//     std::vector<Point2d> chain;           // receives the new path
//     ResultHolder<Point2d> holder{&chain, nullptr,
//                                  MorvendCommitResult<Point2d>, nullptr};
//     int32_t code = smear(&services, &params, &path, &holder);
//     if (code == kMorvendOk) holder.commit(&holder);  // copies into chain
//     else if (holder.produced) holder.release(&holder);  // frees the copy
//     path = MorvendNodesFromChain(chain);  // for the next stroke's call
//
// Every call may leave a `produced` vector in the holder, a failed one too:
// commit it or release it before the holder goes, or it leaks.
//
// Modules. "Morvend.dll" loads two companion modules from its own folder at
// every call: "Zembor_MorvendEdge.dll" (the edge detector) and
// "Strevolin.dll" (the path library). The three must lie side by side, and
// the library's file must be named "Morvend.dll" (on Windows in any case, as
// the file system matches names; exactly on POSIX); otherwise every call
// returns kMorvendFailure (7) and nothing is loaded. Any folder will do: on
// Windows the library handles every path as a wide string, so folder names
// outside the ANSI code page work.
//
// Coordinates. Image pixels: x is the column, y the row; pixel (x, y) covers
// the unit square whose top-left corner is (x, y). Stroke points, the
// existing path and the result all use these coordinates.
//
// The path. The host's path is a PathVector of nodes (anchor with two
// handles). A path of fewer than two nodes is emptied by the call (in the
// host's own vector) and the stroke starts a new path; a longer path is only
// read. The result is the whole new path, old part and new part together, as
// a Bezier chain: the first anchor, then for every cubic segment its two
// control points and its end anchor (3k + 1 points for k segments, anchors
// at the indices divisible by three). MorvendNodesFromChain, below, turns
// it back into the nodes the next call takes.
//
// Ownership of the result (the ResultHolder protocol). The host owns the
// holder and its `target` vector. The library allocates the `produced`
// vector in its own heap: if `produced` is null on entry it is created as a
// copy of *target and `release` is set to the library's release function; a
// `produced` that is already set is reused, and `release` is left as it is.
// Only a successful call (code 0) writes *produced; every other code leaves
// it exactly as it was. The host takes the result by calling its own commit
// function, which copies *produced into *target and then calls `release`
// (which frees `produced` in the library's heap and sets the field to null).
// MorvendCommitResult below is such a commit function.
//
// Host interfaces. Host objects implement the abstract classes below; the
// library calls exactly these operations and nothing else. Allocations made
// through HostAllocator are always given back through it before the call
// returns.
//
// The stroke record. The library keeps a 16-byte file "Recording Info.dat"
// beside its module file: the end points of the last stroke whose call
// delivered a path (four little-endian int32: start x, start y, end x,
// end y). Every host that loads the module from that folder shares it. The
// last delivered stroke is also kept in process memory, which wins within a
// process; the file serves the first call of a process. The next call uses
// it to decide how much of the existing path to re-examine. An unwritable
// folder is skipped silently.
//
// Search windows. The pen looks for the edge in a square round each end of
// the stroke, clipped to the image: 10 px each way round the stroke's end,
// and round its start when the path is new. A stroke that continues a path
// is searched for the path's edge 8 px each way round its start (a 17 x 17
// square); a start farther from the path's end misses that edge, and the
// new piece is joined to the path's end with a straight line. An end
// outside the image is searched in the part of its square inside the image:
// up to 10 px outside (8 px for a continuing start) it may still be traced
// or give kMorvendNoContour (4); farther out its square is empty and the
// call gives kMorvendEmptyWindow (5).
//
// Threads. Calls must not overlap within one process: the host interfaces and
// two values of the curve fitter are process-wide, and the stroke record is
// shared. A call with greyEdges runs its smoothing on the OpenMP runtime's
// threads, the team sized to its work, and waits for them before it goes
// on (the rest of a call runs on the calling thread); between calls
// those worker threads stay parked, so the module stays loaded until the
// process ends. The library prints and logs nothing; every failure is
// reported only through the result code.
//
// Memory. Region-sized images come from the HostAllocator and go back
// before the call returns. Working buffers on the library's own heap may be
// kept from call to call, bounded by the largest recent call, and are
// released when the module is unloaded (at the end of the process).
//
// Teams and memory kept between calls. The smoothing loop picks its
// team: none for small work, at most 8 threads, and the size that was
// fastest on the loop's recent runs in this process, so a busy host soon
// gets calls on the calling thread alone. OMP_NUM_THREADS limits them too
// (and, where the host shares the library's OpenMP runtime, as on Linux,
// omp_set_num_threads on the calling thread). Results are the same for any
// team. A child forked after a call runs its calls on
// one thread. Calls with greyEdges keep their smoothing buffers on the
// library's heap for the next call: about 19 bytes per pixel of the region
// of interest (12 MB for 800 x 800), never more than the largest of the
// last four such calls needed, freed when the module is unloaded (at
// process end). Every call keeps the route search's labels, queue and crack
// costs likewise: at most 24 bytes per pixel of the chosen region's
// bounding box up to about 2000 x 2000 pixels (beyond, in proportion to the
// region's pixels), of which only the pages the search reaches are written;
// and the region growth's stack, 8 bytes per pixel of the region of
// interest, written only as deep as the growth goes. Blocks of the host's
// allocator are always given back.
//
// Layout. PathVector and the vectors inside ResultHolder are std::vector of
// the element type; host and library must agree on std::vector's layout
// (three pointers: first, end, end of capacity), that is, be built with the
// same C++ standard library.
#ifndef MORVEND_H
#define MORVEND_H

#include <cstddef>
#include <cstdint>
#include <vector>

// The version of this header and of the modules built with it. A new minor
// version (while the major one is 0) may change the records below.
#define MORVEND_VERSION_MAJOR 0
#define MORVEND_VERSION_MINOR 2
#define MORVEND_VERSION_PATCH 0

#if defined(_WIN32)
#define MORVEND_EXPORT __declspec(dllexport)
#else
#define MORVEND_EXPORT __attribute__((visibility("default")))
#endif

// Result codes of Alg_Smear.
enum MorvendResult : int32_t {
  // The comment of each code is its technical meaning, worded the same
  // everywhere; hosts show users plainer words (the reference host's
  // ResultMeaning).
  kMorvendOk = 0,                // success: the holder's produced vector holds the new path
  kMorvendAllocatorRefused = 2,  // the host allocator refused a working buffer
  kMorvendDetectorFailed = 3,    // the edge detector failed
  kMorvendNoContour = 4,         // no edge in the start's search window, or none reaching the end's even after dilating the edge map twice
  kMorvendEmptyWindow = 5,       // a stroke end lies so far outside the image that its search window is empty
  kMorvendNoRoute = 6,           // no route along the edge between the stroke's ends
  kMorvendFailure = 7,           // any other failure (setup, image read, path library or malformed result)
};

struct Point2d {
  double x;
  double y;
};

struct IntPoint {
  int32_t x;
  int32_t y;
};

// Half-open: x0 <= x < x1, y0 <= y < y1.
struct IntRect {
  int32_t x0;
  int32_t y0;
  int32_t x1;
  int32_t y1;
};

// The host's image. The library calls Width, Height, ChannelCount (always
// with 1) and ReadChannel, which copies channel `channel` of `region` into
// `destination` row-major, (x1 - x0) bytes a row, and returns true when all
// bytes were delivered. `flag` is always -1. Channels 0, 1, 2 of a
// three-channel image are red, green and blue.
class ImageSource {
 public:
  virtual int32_t Width() = 0;
  virtual int32_t Height() = 0;
  virtual int32_t ChannelCount(int32_t query) = 0;
  virtual bool ReadChannel(uint8_t* destination, int32_t channel, IntRect* region,
                           int32_t flag) = 0;

 protected:
  ~ImageSource() = default;
};

// The host's allocator: Allocate returns a block of `bytes` bytes (not
// zeroed) or null; Free gives a block back.
class HostAllocator {
 public:
  virtual void* Allocate(uint32_t bytes) = 0;
  virtual void Free(void* block) = 0;

 protected:
  ~HostAllocator() = default;
};

// The host's colour conversion, used only for images whose channel count is
// neither one nor three. The library calls Convert(1, 2, plane0, plane1,
// plane2, plane3, red, green, blue, 0, pixelCount): planes 0 to 3 are the
// image's first four channel planes of the region (null for channels that do
// not exist); the host fills the three colour planes of pixelCount bytes and
// returns true.
class ColorConverter {
 public:
  virtual bool Convert(int32_t mode, int32_t option, uint8_t* plane0, uint8_t* plane1,
                       uint8_t* plane2, uint8_t* plane3, uint8_t* red, uint8_t* green,
                       uint8_t* blue, int32_t reserved, int32_t pixelCount) = 0;

 protected:
  ~ColorConverter() = default;
};

struct HostServices {
  ImageSource* imageSource;
  HostAllocator* allocator;
  void* reserved;  // never read
  ColorConverter* colorConverter;
};

struct SmearParams {
  IntPoint strokeStart;    // image pixels
  IntPoint strokeEnd;      // image pixels
  uint8_t greyEdges;       // non-zero: edges of a smoothed grey image
  uint8_t detectorOption;  // handed to the edge detector; also widens the keep-clear zone
  uint8_t singlePiece;     // non-zero: no corner detection, one piece per stroke
  uint8_t closePath;       // non-zero: close the finished path
  int32_t cornerScale;     // corner detection window in points (editors use 6)
  int32_t fitToleranceX2;  // twice the fitting tolerance in pixels (editors use 10)
};

struct PathNode {
  Point2d inHandle;   // control point before the anchor
  Point2d anchor;     // on-curve point
  Point2d outHandle;  // control point after the anchor
  uint8_t nodeFlag;   // the host's; copied, never interpreted
};

using PathVector = std::vector<PathNode>;

// Hands a vector from a producer to a receiver that use different heaps.
template <typename T>
struct ResultHolder {
  std::vector<T>* target;    // the receiver's vector
  std::vector<T>* produced;  // the producer's vector, null until created
  void (*commit)(ResultHolder* holder);   // the receiver's
  void (*release)(ResultHolder* holder);  // the producer's
};

// The layouts both sides of the boundary rely on: the same on 32-bit Windows
// and on 64-bit builds (doubles 8-byte aligned inside records), except that
// the records of pointers grow with the pointer.
static_assert(sizeof(Point2d) == 16 && offsetof(Point2d, y) == 8, "Point2d layout");
static_assert(sizeof(IntPoint) == 8 && offsetof(IntPoint, y) == 4, "IntPoint layout");
static_assert(sizeof(IntRect) == 16 && offsetof(IntRect, y0) == 4 && offsetof(IntRect, x1) == 8 &&
                  offsetof(IntRect, y1) == 12,
              "IntRect layout");
static_assert(sizeof(PathNode) == 56 && alignof(PathNode) == 8 &&
                  offsetof(PathNode, inHandle) == 0 && offsetof(PathNode, anchor) == 16 &&
                  offsetof(PathNode, outHandle) == 32 && offsetof(PathNode, nodeFlag) == 48,
              "PathNode layout");
static_assert(sizeof(SmearParams) == 28 && offsetof(SmearParams, strokeEnd) == 8 &&
                  offsetof(SmearParams, greyEdges) == 16 &&
                  offsetof(SmearParams, detectorOption) == 17 &&
                  offsetof(SmearParams, singlePiece) == 18 &&
                  offsetof(SmearParams, closePath) == 19 &&
                  offsetof(SmearParams, cornerScale) == 20 &&
                  offsetof(SmearParams, fitToleranceX2) == 24,
              "SmearParams layout");
static_assert(sizeof(HostServices) == 4 * sizeof(void*) &&
                  offsetof(HostServices, allocator) == sizeof(void*) &&
                  offsetof(HostServices, reserved) == 2 * sizeof(void*) &&
                  offsetof(HostServices, colorConverter) == 3 * sizeof(void*),
              "HostServices layout");
static_assert(sizeof(ResultHolder<Point2d>) == 4 * sizeof(void*) &&
                  offsetof(ResultHolder<Point2d>, produced) == sizeof(void*) &&
                  offsetof(ResultHolder<Point2d>, commit) == 2 * sizeof(void*) &&
                  offsetof(ResultHolder<Point2d>, release) == 3 * sizeof(void*) &&
                  sizeof(ResultHolder<IntPoint>) == 4 * sizeof(void*),
              "ResultHolder layout");
static_assert(sizeof(PathVector) == 3 * sizeof(void*), "std::vector is first, end, end of capacity");

// Receiver side: copies *produced into *target, then lets the producer free it.
template <typename T>
void MorvendCommitResult(ResultHolder<T>* holder) {
  if (holder->produced == nullptr) return;
  *holder->target = *holder->produced;
  if (holder->release != nullptr) holder->release(holder);
}

// Producer side: frees `produced` in this module's heap and clears the field.
template <typename T>
void MorvendReleaseResult(ResultHolder<T>* holder) {
  delete holder->produced;
  holder->produced = nullptr;
}

// Producer side: the vector to write into, created as a copy of *target (with
// this module's release function) when `produced` is still null.
template <typename T>
std::vector<T>& MorvendProducedVector(ResultHolder<T>* holder) {
  if (holder->produced == nullptr) {
    holder->produced = holder->target ? new std::vector<T>(*holder->target) : new std::vector<T>();
    holder->release = MorvendReleaseResult<T>;
  }
  return *holder->produced;
}

// Host side: the chain a call returned (3k + 1 points: anchor, then two
// handles and an anchor per segment) as the nodes to hand the next call.
// Node k's anchor is chain[3k], its in-handle chain[3k - 1] and its
// out-handle chain[3k + 1]; the first node's in-handle and the last node's
// out-handle sit on their anchors, and nodeFlag is 0. Points past the last
// whole segment are ignored; an empty chain gives no nodes.
inline PathVector MorvendNodesFromChain(const std::vector<Point2d>& chain) {
  PathVector nodes;
  if (chain.empty()) return nodes;
  const size_t anchors = (chain.size() - 1) / 3 + 1;
  nodes.reserve(anchors);
  for (size_t k = 0; k < anchors; ++k) {
    const size_t i = 3 * k;
    const Point2d in = k > 0 ? chain[i - 1] : chain[i];
    const Point2d out = k + 1 < anchors ? chain[i + 1] : chain[i];
    nodes.push_back(PathNode{in, chain[i], out, 0});
  }
  return nodes;
}

extern "C" {
// Processes one stroke; returns a MorvendResult code.
MORVEND_EXPORT int32_t Alg_Smear(HostServices* services, SmearParams* params, PathVector* path,
                                 ResultHolder<Point2d>* result);
}

using MorvendAlgSmearFn = int32_t (*)(HostServices*, SmearParams*, PathVector*,
                                      ResultHolder<Point2d>*);

#endif  // MORVEND_H
