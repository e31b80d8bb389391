/*
 * Turns an image, its strokes and their Bezier subpaths into SVG text, JSON or an RGB picture with
 * the paths painted in. A chain is read as cubic segments sharing end points: anchors at indices
 * 0, 3, 6 and so on, two handles between neighbours, so n segments take 3n + 1 points. The
 * functions share no state, but the SVG and the overlay depend on drawing order, as later shapes
 * cover earlier ones.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "reference_host.h"

namespace morvend::tool {
namespace {

// Rounds to three decimals; snprintf cuts text beyond 31 characters instead of overrunning the
// buffer.
std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// Weights four consecutive points, so p needs four readable elements. t = 0 gives p[0], t = 1
// gives p[3], and t = 0.5 weights them 1/8, 3/8, 3/8, 1/8.
Point2d BezierAt(const Point2d* p, double t) {
  const double s = 1 - t;
  return {s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x,
          s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y};
}

void SvgSubpath(std::ostringstream& svg, const Subpath& subpath) {
  const std::vector<Point2d>& chain = subpath.chain;
  // Fewer than four points hold no complete segment, so not even a lone anchor is drawn.
  if (chain.size() < 4) return;
  svg << "<path fill=\"none\" stroke=\"#ff2a2a\" stroke-width=\"1.5\" d=\"M " << Num(chain[0].x) << " "
      << Num(chain[0].y);
  // M has placed the first anchor, so each C takes two handles and the next anchor: seven points
  // give curves from i = 1 and i = 4.
  for (size_t i = 1; i + 2 < chain.size(); i += 3)
    svg << " C " << Num(chain[i].x) << " " << Num(chain[i].y) << " " << Num(chain[i + 1].x) << " "
        << Num(chain[i + 1].y) << " " << Num(chain[i + 2].x) << " " << Num(chain[i + 2].y);
  svg << (subpath.closed ? " Z" : "") << "\"/>\n<g stroke=\"#ffd000\" stroke-width=\"0.75\">\n";
  // Joins each segment's start anchor to its first handle and its end anchor to its second.
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    svg << "<line x1=\"" << Num(chain[i].x) << "\" y1=\"" << Num(chain[i].y) << "\" x2=\"" << Num(chain[i + 1].x)
        << "\" y2=\"" << Num(chain[i + 1].y) << "\"/>\n";
    svg << "<line x1=\"" << Num(chain[i + 3].x) << "\" y1=\"" << Num(chain[i + 3].y) << "\" x2=\""
        << Num(chain[i + 2].x) << "\" y2=\"" << Num(chain[i + 2].y) << "\"/>\n";
  }
  svg << "</g>\n<g fill=\"#ffd000\">\n";
  for (size_t i = 1; i < chain.size(); ++i)
    if (i % 3 != 0) svg << "<circle cx=\"" << Num(chain[i].x) << "\" cy=\"" << Num(chain[i].y) << "\" r=\"1.5\"/>\n";
  svg << "</g>\n<g fill=\"#ffffff\" stroke=\"#ff2a2a\" stroke-width=\"1\">\n";
  for (size_t i = 0; i < chain.size(); i += 3)
    svg << "<rect x=\"" << Num(chain[i].x - 2.5) << "\" y=\"" << Num(chain[i].y - 2.5)
        << "\" width=\"5\" height=\"5\"/>\n";
  svg << "</g>\n";
}

}  // namespace

std::string SvgText(int32_t width, int32_t height, const std::string& pngBase64,
                    const std::vector<Stroke>& strokes, const std::vector<Subpath>& subpaths) {
  std::ostringstream svg;
  const std::string w = std::to_string(width), h = std::to_string(height);
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\""
      << w << "\" height=\"" << h << "\" viewBox=\"0 0 " << w << " " << h << "\">\n"
      << "<image x=\"0\" y=\"0\" width=\"" << w << "\" height=\"" << h
      << "\" xlink:href=\"data:image/png;base64," << pngBase64 << "\"/>\n";
  svg << "<g stroke=\"#00c8ff\" stroke-opacity=\"0.45\" stroke-width=\"2\" fill=\"none\">\n";
  for (const Stroke& s : strokes)
    svg << "<line x1=\"" << s.start.x << "\" y1=\"" << s.start.y << "\" x2=\"" << s.end.x
        << "\" y2=\"" << s.end.y << "\"/>\n";
  svg << "</g>\n";
  for (const Subpath& subpath : subpaths) SvgSubpath(svg, subpath);
  svg << "</svg>\n";
  return svg.str();
}

nlohmann::json ChainJson(const std::vector<Point2d>& chain) {
  // Starting from an explicit array makes an empty chain [] instead of null.
  nlohmann::json points = nlohmann::json::array();
  for (const Point2d& p : chain) points.push_back({p.x, p.y});
  return points;
}

nlohmann::json SubpathsJson(const std::vector<Subpath>& subpaths) {
  nlohmann::json list = nlohmann::json::array();
  for (const Subpath& s : subpaths) list.push_back({{"closed", s.closed}, {"path", ChainJson(s.chain)}});
  return list;
}

nlohmann::json ReportJson(const std::string& image, int32_t width, int32_t height,
                          const std::vector<CallRecord>& calls, const std::vector<Subpath>& subpaths) {
  nlohmann::json report{{"image", image}, {"width", width}, {"height", height}};
  nlohmann::json& list = report["calls"] = nlohmann::json::array();
  for (const CallRecord& c : calls)
    list.push_back({{"stroke", {c.stroke.start.x, c.stroke.start.y, c.stroke.end.x, c.stroke.end.y}},
                    {"close", c.closePath},
                    {"code", c.code},
                    {"meaning", host::ResultMeaning(c.code)},
                    {"milliseconds", c.milliseconds},
                    {"subpath", c.subpath},
                    {"chain", ChainJson(c.chain)}});
  report["subpaths"] = SubpathsJson(subpaths);
  // The last subpath is taken as the current one; with none, the path is an empty array.
  report["path"] = ChainJson(subpaths.empty() ? std::vector<Point2d>{} : subpaths.back().chain);
  return report;
}

std::string JsonText(const nlohmann::json& value, int indent) {
  // The replace handler keeps dump from throwing on invalid UTF-8, and false leaves non-ASCII
  // characters unescaped.
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

Picture OverlayPicture(const Picture& picture, const std::vector<Subpath>& subpaths) {
  Picture out{picture.width, picture.height, 3, {}};
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
  // A single channel is repeated in all three outputs; otherwise the first three are copied and a
  // fourth is dropped. With four channels, green of pixel 2 goes from index 9 to index 7.
  for (size_t i = 0, n = size_t(out.width) * size_t(out.height); i < n; ++i)
    for (size_t c = 0; c < 3; ++c)
      out.pixels[i * 3 + c] = picture.pixels[i * size_t(picture.channels) + (picture.channels == 1 ? 0 : c)];
  // A disc of `radius` pixels round (x, y).
  auto dot = [&](double x, double y, double radius, const uint8_t (&colour)[3]) {
    const long r = long(std::ceil(radius));
    for (long py = long(std::floor(y)) - r; py <= long(std::floor(y)) + r; ++py)
      for (long px = long(std::floor(x)) - r; px <= long(std::floor(x)) + r; ++px) {
        // The box around the disc can reach past the picture's edge, where a write would miss the
        // pixel or the buffer.
        if (px < 0 || py < 0 || px >= out.width || py >= out.height) continue;
        // Measured from the pixel's centre: a disc of radius 1.1 at (10.5, 10.5) paints pixel (10,
        // 10) and its four direct neighbours, not the diagonals at 1.41.
        if (std::hypot(px + 0.5 - x, py + 0.5 - y) > radius) continue;
        uint8_t* p = &out.pixels[(size_t(py) * size_t(out.width) + size_t(px)) * 3];
        std::copy(colour, colour + 3, p);
      }
  };
  // The page's look: a dark outline under a bright cyan line, white anchors
  // ringed in black.
  const uint8_t dark[3] = {16, 16, 16}, line[3] = {46, 230, 255}, anchor[3] = {255, 255, 255};
  // Every outline is painted before any line, so where subpaths cross, a later one's dark edge
  // can't cover an earlier one's cyan.
  for (const auto& [radius, colour] : {std::pair{2.2, &dark}, std::pair{1.1, &line}})
    for (const Subpath& s : subpaths)
      for (size_t i = 0; i + 3 < s.chain.size(); i += 3) {
        double length = 0;
        for (int k = 0; k < 3; ++k)
          length += std::hypot(s.chain[i + k + 1].x - s.chain[i + k].x, s.chain[i + k + 1].y - s.chain[i + k].y);
        // The control polygon is at least as long as the curve, so three steps per pixel of it
        // leave no gaps on average: length 10 gives 30 steps and 31 dots.
        const int steps = std::max(8, int(length * 3));
        for (int k = 0; k <= steps; ++k) {
          const Point2d q = BezierAt(&s.chain[i], double(k) / steps);
          dot(q.x, q.y, radius, *colour);
        }
      }
  for (const Subpath& s : subpaths)
    for (size_t i = 0; i < s.chain.size(); i += 3) {
      dot(s.chain[i].x, s.chain[i].y, 3.2, dark);
      dot(s.chain[i].x, s.chain[i].y, 2.0, anchor);
    }
  return out;
}

}  // namespace morvend::tool
