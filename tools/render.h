// The tool's outputs: SVG, JSON and a PNG overlay of the path.
#ifndef MORVEND_TOOLS_RENDER_H
#define MORVEND_TOOLS_RENDER_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "document.h"
#include "image_io.h"
#include "morvend.h"

namespace morvend::tool {

// The image (a PNG in base64) beneath, the strokes drawn faintly, every
// subpath with its anchors and handles on top.
std::string SvgText(int32_t width, int32_t height, const std::string& pngBase64,
                    const std::vector<Stroke>& strokes, const std::vector<Subpath>& subpaths);
// [[x, y], ...]
nlohmann::json ChainJson(const std::vector<Point2d>& chain);
// [{"closed": bool, "path": [[x, y], ...]}, ...]
nlohmann::json SubpathsJson(const std::vector<Subpath>& subpaths);
// The image, its size, every call (stroke, code, meaning, time, its
// subpath after the call), every subpath, and the current subpath as "path".
nlohmann::json ReportJson(const std::string& image, int32_t width, int32_t height,
                          const std::vector<CallRecord>& calls, const std::vector<Subpath>& subpaths);
// JSON text that is always valid UTF-8: bytes of names that are not become U+FFFD.
std::string JsonText(const nlohmann::json& value, int indent = -1);
// The picture in colour with every subpath drawn in, outlined so that it
// shows on any colour, and its anchors.
Picture OverlayPicture(const Picture& picture, const std::vector<Subpath>& subpaths);

}  // namespace morvend::tool

#endif
