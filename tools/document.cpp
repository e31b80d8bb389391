/*
 * Holds one picture and the path traced on it, and passes strokes to the pen. Place only judges
 * where a stroke would go; the caller decides and then calls Smear, which changes the path on
 * success alone. calls_ and after_ grow and shrink together, so Undo can restore the path from the
 * last snapshot left.
 */
#include "document.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace morvend::tool {

// image_ is built from picture_, and services_ holds pointers to other members, so the members'
// order in the class matters.
Document::Document(const host::SmearLibrary& library, std::string name, Picture picture)
    : library_(library),
      name_(std::move(name)),
      picture_(std::move(picture)),
      image_(picture_.width, picture_.height, picture_.channels, picture_.pixels),
      services_{&image_, &allocator_, nullptr, &converter_} {}

const Subpath& Document::Current() const {
  static const Subpath kNone;
  return subpaths_.empty() ? kNone : subpaths_.back();
}

Placement Document::Place(const Stroke& stroke) const {
  const Subpath& current = Current();
  if (current.closed) return {Placement::Kind::kNewSubpath, 0};
  if (current.chain.empty()) return {Placement::Kind::kContinue, 0};
  const Point2d end = current.chain.back();
  const double offset = std::max(std::abs(stroke.start.x - end.x), std::abs(stroke.start.y - end.y));
  // Rounded up, so an offset of 8.2 px counts as 9 and is too far.
  const int32_t distance = int32_t(std::ceil(offset));
  return {distance > kContinuationReach ? Placement::Kind::kTooFar : Placement::Kind::kContinue, distance};
}

const CallRecord& Document::Smear(const Stroke& stroke, bool closePath, bool newSubpath) {
  const bool fresh = newSubpath || Current().closed || subpaths_.empty();
  SmearParams params = MakeSmearParams(settings, stroke, closePath);
  host::HostResult result;
  // Works on a copy, so a failed call leaves the subpath as it was.
  if (!fresh) result.chain = subpaths_.back().chain;
  PathVector path = MorvendNodesFromChain(result.chain);
  const auto begin = std::chrono::steady_clock::now();
  const int32_t code = library_.AlgSmear()(&services_, &params, &path, &result.holder);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  if (code == kMorvendOk) {
    result.Commit();
    if (fresh) subpaths_.emplace_back();
    subpaths_.back() = {result.chain, closePath};
  }
  // A failed first stroke of a new subpath went to a subpath that was never made.
  const bool made = code == kMorvendOk || !fresh;
  // After a failed first stroke this is one past the last subpath.
  const size_t index = made ? subpaths_.size() - 1 : subpaths_.size();
  calls_.push_back({stroke, closePath, code, ms, index, made ? subpaths_.back().chain : std::vector<Point2d>{}});
  // Failed calls get a snapshot too, to keep both lists in step.
  after_.push_back(subpaths_);
  return calls_.back();
}

bool Document::Undo() {
  if (calls_.empty()) return false;
  // With calls ok, failed, failed, all three are dropped.
  while (!calls_.empty()) {
    const bool delivered = calls_.back().code == kMorvendOk;
    calls_.pop_back();
    after_.pop_back();
    if (delivered) break;
  }
  subpaths_ = after_.empty() ? std::vector<Subpath>{} : after_.back();
  return true;
}

const std::vector<uint8_t>& Document::Png() {
  if (png_.empty()) png_ = PngBytes(picture_);
  return png_;
}

std::vector<Stroke> Document::Strokes() const {
  std::vector<Stroke> strokes;
  for (const CallRecord& c : calls_) strokes.push_back(c.stroke);
  return strokes;
}

}  // namespace morvend::tool
