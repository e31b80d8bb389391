// The tool's outputs: SVG, JSON and a PNG overlay of the path.
#ifndef MORVEND_TOOLS_RENDER_H
#define MORVEND_TOOLS_RENDER_H

#include <string>
#include <vector>

#include "image_io.h"
#include "morvend.h"
#include "options.h"

namespace morvend::tool {

struct CallRecord {
  Stroke stroke;
  int32_t code = 0;
  double milliseconds = 0;
  std::vector<Point2d> chain;  // the whole path after the call
};

bool WriteSvg(const std::string& path, const Picture& picture, const std::vector<Stroke>& strokes,
              const std::vector<Point2d>& chain);
bool WriteJson(const std::string& path, const std::string& image, const Picture& picture,
               const std::vector<CallRecord>& calls, const std::vector<Point2d>& chain);
bool WriteOverlayPng(const std::string& path, const Picture& picture,
                     const std::vector<Point2d>& chain);

}  // namespace morvend::tool

#endif
