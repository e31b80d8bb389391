/*
 * Turns a picture, its strokes and the path into SVG text, JSON or a picture with the path painted
 * in. The path is a flat list of points: a first anchor, then three points for each cubic Bezier
 * piece, two handles and the next anchor. Anchors therefore sit at indices 0, 3, 6 and so on, and
 * the drawing loops depend on that layout. The functions keep no state and leave their inputs
 * unchanged.
 */
#include "render.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "reference_host.h"

namespace morvend::tool {
namespace {

std::string Num(double v) {
  char text[32];
  // Fixed notation with three decimals: 1.5 becomes "1.500", and no exponent appears.
  std::snprintf(text, sizeof text, "%.3f", v);
  return text;
}

// Reads four points from `p`, so the caller must have p[3]. At t = 0 the result is p[0], at t = 1
// it is p[3], and at 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
Point2d BezierAt(const Point2d* p, double t) {
  const double s = 1 - t;
  return {s * s * s * p[0].x + 3 * s * s * t * p[1].x + 3 * s * t * t * p[2].x + t * t * t * p[3].x,
          s * s * s * p[0].y + 3 * s * s * t * p[1].y + 3 * s * t * t * p[2].y + t * t * t * p[3].y};
}

}  // namespace

std::string SvgText(int32_t width, int32_t height, const std::string& pngBase64,
                    const std::vector<Stroke>& strokes, const std::vector<Point2d>& chain) {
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
  // Fewer than four points make no piece; the SVG then holds just the picture and the strokes.
  if (chain.size() >= 4) {
    svg << "<path fill=\"none\" stroke=\"#ff2a2a\" stroke-width=\"1.5\" d=\"M " << Num(chain[0].x) << " "
        << Num(chain[0].y);
    // Each C command starts where the last one ended, so it lists only two handles and an anchor.
    // Seven points give i = 1 and 4, two pieces; an incomplete tail is left out.
    for (size_t i = 1; i + 2 < chain.size(); i += 3)
      svg << " C " << Num(chain[i].x) << " " << Num(chain[i].y) << " " << Num(chain[i + 1].x) << " "
          << Num(chain[i + 1].y) << " " << Num(chain[i + 2].x) << " " << Num(chain[i + 2].y);
    svg << "\"/>\n<g stroke=\"#ffd000\" stroke-width=\"0.75\">\n";
    for (size_t i = 0; i + 3 < chain.size(); i += 3) {
      svg << "<line x1=\"" << Num(chain[i].x) << "\" y1=\"" << Num(chain[i].y) << "\" x2=\""
          << Num(chain[i + 1].x) << "\" y2=\"" << Num(chain[i + 1].y) << "\"/>\n";
      // The second handle belongs to the anchor at the end of the piece, so its line runs from i +
      // 3 to i + 2.
      svg << "<line x1=\"" << Num(chain[i + 3].x) << "\" y1=\"" << Num(chain[i + 3].y) << "\" x2=\""
          << Num(chain[i + 2].x) << "\" y2=\"" << Num(chain[i + 2].y) << "\"/>\n";
    }
    svg << "</g>\n<g fill=\"#ffd000\">\n";
    for (size_t i = 1; i < chain.size(); ++i)
      if (i % 3 != 0)
        svg << "<circle cx=\"" << Num(chain[i].x) << "\" cy=\"" << Num(chain[i].y) << "\" r=\"1.5\"/>\n";
    svg << "</g>\n<g fill=\"#ffffff\" stroke=\"#ff2a2a\" stroke-width=\"1\">\n";
    // Anchors come last to lie on top of lines and handles. A rect is placed by its corner, so 2.5
    // is taken off to centre the 5 wide square: an anchor at x = 10 starts at 7.5.
    for (size_t i = 0; i < chain.size(); i += 3)
      svg << "<rect x=\"" << Num(chain[i].x - 2.5) << "\" y=\"" << Num(chain[i].y - 2.5)
          << "\" width=\"5\" height=\"5\"/>\n";
    svg << "</g>\n";
  }
  svg << "</svg>\n";
  return svg.str();
}

nlohmann::json ChainJson(const std::vector<Point2d>& chain) {
  // Made an array up front so that an empty path is written as [] and not null. Coordinates are
  // not rounded here, unlike in the SVG.
  nlohmann::json points = nlohmann::json::array();
  for (const Point2d& p : chain) points.push_back({p.x, p.y});
  return points;
}

nlohmann::json ReportJson(const std::string& image, int32_t width, int32_t height,
                          const std::vector<CallRecord>& calls, const std::vector<Point2d>& chain) {
  nlohmann::json report{{"image", image}, {"width", width}, {"height", height}};
  nlohmann::json& list = report["calls"] = nlohmann::json::array();
  for (const CallRecord& c : calls)
    list.push_back({{"stroke", {c.stroke.start.x, c.stroke.start.y, c.stroke.end.x, c.stroke.end.y}},
                    {"close", c.closePath},
                    {"code", c.code},
                    {"meaning", host::ResultMeaning(c.code)},
                    {"milliseconds", c.milliseconds},
                    {"chain", ChainJson(c.chain)}});
  // Each call's "chain" is the path as it stood after that call; "path" is the one at the end.
  report["path"] = ChainJson(chain);
  return report;
}

Picture OverlayPicture(const Picture& picture, const std::vector<Point2d>& chain) {
  Picture out{picture.width, picture.height, 3, {}};
  out.pixels.resize(size_t(out.width) * size_t(out.height) * 3);
  for (size_t i = 0, n = size_t(out.width) * size_t(out.height); i < n; ++i)
    for (size_t c = 0; c < 3; ++c)
      out.pixels[i * 3 + c] = picture.pixels[i * size_t(picture.channels) + (picture.channels == 1 ? 0 : c)];
  auto plot = [&](double x, double y, uint8_t r, uint8_t g, uint8_t b) {
    // Floor sends -0.5 to -1, which is skipped below; cutting off the fraction would paint it in
    // column 0. Curve points may lie outside the picture, so the bounds test protects the pixel
    // write.
    const long px = std::lround(std::floor(x)), py = std::lround(std::floor(y));
    if (px < 0 || py < 0 || px >= out.width || py >= out.height) return;
    uint8_t* p = &out.pixels[(size_t(py) * size_t(out.width) + size_t(px)) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  };
  for (size_t i = 0; i + 3 < chain.size(); i += 3) {
    double length = 0;
    // The sum of the three control segments is never shorter than the curve, so three steps a
    // pixel leave no visible gaps: length 20 gives 60 steps. The minimum of 8 also avoids dividing
    // by zero when all four points coincide.
    for (int k = 0; k < 3; ++k) length += std::hypot(chain[i + k + 1].x - chain[i + k].x, chain[i + k + 1].y - chain[i + k].y);
    const int steps = std::max(8, int(length * 3));
    for (int k = 0; k <= steps; ++k) {
      const Point2d q = BezierAt(&chain[i], double(k) / steps);
      plot(q.x, q.y, 255, 40, 40);
    }
  }
  // Painted after the curve so that the 3 by 3 blocks stay visible. At the picture's edge `plot`
  // clips them: an anchor at (0, 0) shows four of its nine pixels.
  for (size_t i = 0; i < chain.size(); i += 3)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) plot(chain[i].x + dx, chain[i].y + dy, 255, 210, 0);
  return out;
}

}  // namespace morvend::tool
