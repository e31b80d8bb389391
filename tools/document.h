// One picture being traced: the image as the pen's host serves it, a path of
// subpaths, and every call made on it, in order.
#ifndef MORVEND_TOOLS_DOCUMENT_H
#define MORVEND_TOOLS_DOCUMENT_H

#include <string>
#include <vector>

#include "image_io.h"
#include "options.h"
#include "reference_host.h"

namespace morvend::tool {

// How far from the open path's end a stroke may start and still continue
// it: the pen looks for the path's edge in a 17 x 17 square round the
// stroke's start, 8 px each way. From farther off the window misses the edge
// the path ended on, and the pen joins the new piece to the path's end with
// a straight line. tests/tools holds this equal to the pen's own constant.
inline constexpr int32_t kContinuationReach = 8;

// What a stroke that starts beyond that reach of the open path's end does.
enum class FarStart {
  kAsk,         // nothing: the host asks the user
  kNewSubpath,  // starts a new subpath there
  kJoin,        // continues the path; the pen joins with a straight line
};

// One piece of the path: a Bezier chain (3k + 1 points). A closed subpath
// stays closed; the next stroke starts a new one.
struct Subpath {
  std::vector<Point2d> chain;
  bool closed = false;
};

struct CallRecord {
  Stroke stroke;
  bool closePath = false;
  int32_t code = 0;
  double milliseconds = 0;
  size_t subpath = 0;          // the subpath the stroke went to
  std::vector<Point2d> chain;  // that subpath after the call
};

// Where the next stroke goes.
struct Placement {
  enum class Kind { kContinue, kNewSubpath, kTooFar };
  Kind kind = Kind::kContinue;
  int32_t distance = 0;  // from the open path's end, the larger of the x and y offsets
};

class Document {
 public:
  // `library` must outlive the document.
  Document(const host::SmearLibrary& library, std::string name, Picture picture);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // A stroke on an empty document or near the open path's end continues it;
  // after a closed subpath it starts a new one; else it is too far.
  Placement Place(const Stroke& stroke) const;
  // Calls Alg_Smear once with the current settings, the way an editor does:
  // the current subpath goes in (none when `newSubpath`), and the result
  // replaces it only on success.
  const CallRecord& Smear(const Stroke& stroke, bool closePath, bool newSubpath);
  // Takes back the last call that changed the path, and any failed calls
  // after it; false when there was nothing to take back.
  bool Undo();

  const std::string& Name() const { return name_; }
  const Picture& Image() const { return picture_; }
  // The picture as PNG, made on first use.
  const std::vector<uint8_t>& Png();
  const std::vector<Subpath>& Subpaths() const { return subpaths_; }
  // The subpath strokes continue: the last one, or an empty one.
  const Subpath& Current() const;
  const std::vector<CallRecord>& Calls() const { return calls_; }
  std::vector<Stroke> Strokes() const;

  PenSettings settings;

 private:
  const host::SmearLibrary& library_;
  std::string name_;
  Picture picture_;
  std::vector<uint8_t> png_;
  host::MemoryImage image_;
  host::CountingAllocator allocator_;
  host::ChannelConverter converter_;
  HostServices services_;
  std::vector<Subpath> subpaths_;
  std::vector<CallRecord> calls_;
  std::vector<std::vector<Subpath>> after_;  // the subpaths after each call, for undo
};

}  // namespace morvend::tool

#endif
