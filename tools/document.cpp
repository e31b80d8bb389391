/*
 * Keeps one traced picture together with its path and a log of pen calls. A smear feeds the
 * current path to the library and adopts the result only on success. Each log entry stores the
 * path as it stood after that call, so an undo can restore it without calling the pen again.
 */
#include "document.h"

#include <chrono>

namespace morvend::tool {

Document::Document(const host::SmearLibrary& library, std::string name, Picture picture)
    : library_(library),
      name_(std::move(name)),
      picture_(std::move(picture)),
      image_(picture_.width, picture_.height, picture_.channels, picture_.pixels),
      services_{&image_, &allocator_, nullptr, &converter_} {}

const CallRecord& Document::Smear(const Stroke& stroke, bool closePath) {
  SmearParams params = MakeSmearParams(settings, stroke, closePath);
  PathVector path = host::NodesFromChain(chain_);
  host::HostResult result;
  result.chain = chain_;
  const auto begin = std::chrono::steady_clock::now();
  const int32_t code = library_.AlgSmear()(&services_, &params, &path, &result.holder);
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  if (code == kMorvendOk) {
    result.Commit();
    chain_ = result.chain;
  }
  calls_.push_back({stroke, closePath, code, ms, chain_});
  // The reference lasts only until the next Smear or Undo, as both change the vector.
  return calls_.back();
}

bool Document::Undo() {
  if (calls_.empty()) return false;
  // With calls delivered, failed, delivered, failed, this drops the last two; the chain then comes
  // from the failed second entry, which still carries the first call's path.
  while (!calls_.empty()) {
    const bool delivered = calls_.back().code == kMorvendOk;
    calls_.pop_back();
    if (delivered) break;
  }
  chain_ = calls_.empty() ? std::vector<Point2d>{} : calls_.back().chain;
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
