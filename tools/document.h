// One picture being traced: the image as the pen's host serves it, the path,
// and every call made on it, in order.
#ifndef MORVEND_TOOLS_DOCUMENT_H
#define MORVEND_TOOLS_DOCUMENT_H

#include <string>
#include <vector>

#include "image_io.h"
#include "options.h"
#include "reference_host.h"
#include "render.h"

namespace morvend::tool {

class Document {
 public:
  // `library` must outlive the document.
  Document(const host::SmearLibrary& library, std::string name, Picture picture);
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // Calls Alg_Smear once with the current settings, the way an editor does:
  // the path so far goes in, and the result replaces it only on success.
  const CallRecord& Smear(const Stroke& stroke, bool closePath);
  // Takes back the last call that changed the path, and any failed calls
  // after it; false when there was nothing to take back.
  bool Undo();

  const std::string& Name() const { return name_; }
  const Picture& Image() const { return picture_; }
  // The picture as PNG, made on first use.
  const std::vector<uint8_t>& Png();
  const std::vector<Point2d>& Chain() const { return chain_; }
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
  std::vector<Point2d> chain_;
  std::vector<CallRecord> calls_;
};

}  // namespace morvend::tool

#endif
