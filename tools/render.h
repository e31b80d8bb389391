// The tool's outputs: SVG, JSON and a PNG overlay of the path.
#ifndef MORVEND_TOOLS_RENDER_H
#define MORVEND_TOOLS_RENDER_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "image_io.h"
#include "morvend.h"
#include "options.h"

namespace morvend::tool {

struct CallRecord {
  Stroke stroke;
  bool closePath = false;
  int32_t code = 0;
  double milliseconds = 0;
  std::vector<Point2d> chain;  // the whole path after the call
};

// The image (a PNG in base64) beneath, the strokes drawn faintly, the path
// with its anchors and handles on top.
std::string SvgText(int32_t width, int32_t height, const std::string& pngBase64,
                    const std::vector<Stroke>& strokes, const std::vector<Point2d>& chain);
// [[x, y], ...]
nlohmann::json ChainJson(const std::vector<Point2d>& chain);
// The image, its size, every call (stroke, code, meaning, time, chain after
// the call) and the final path.
nlohmann::json ReportJson(const std::string& image, int32_t width, int32_t height,
                          const std::vector<CallRecord>& calls, const std::vector<Point2d>& chain);
// The picture in colour with the path and its anchors drawn in.
Picture OverlayPicture(const Picture& picture, const std::vector<Point2d>& chain);

}  // namespace morvend::tool

#endif
