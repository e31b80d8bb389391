// Overlays for people to look at: real photographs with strokes placed by
// hand along object outlines, traced by Morvend as the morvend tool traces
// them (the calls chained, the path closed on the last stroke) and by the
// live-wire tool of OpenCV on the same strokes. Writes, for every FOLDER/NAME.strokes,
// FOLDER/NAME.png: the view of the photograph twice, Morvend's path (red,
// anchors yellow) on the left, the peer's (cyan) on the right, the stroke
// ends as white marks; and prints every call's result. With the peer, it
// also names the detours: strokes whose new piece of path is more than
// kDetour times as long as the peer's trace of the same stroke (a loop past
// the stroke's end and back, or a way round along another edge).
//
//   morvend_photo_overlays FOLDER [--library DIR]
//
// A stroke file is the morvend tool's ('x0 y0 x1 y1' a line, in the
// photograph's pixels) with three header comments:
//   # photograph: orange.jpg     a file of opencv-doc's or python3-skimage's data
//   # view: X Y W H              the part of the photograph the overlay shows
//   # scale: S                   optional: the view is shrunk S times (1.5, 2...)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "accuracy_support.h"
#include "bench_support.h"
#include "image_io.h"
#include "options.h"
#include "overlay.h"
#include "real_scenes.h"

namespace morvend::bench {
namespace {

struct PhotoStrokes {
  std::string photograph;
  View view;
  std::vector<tool::Stroke> strokes;
};

bool ReadHeader(const std::string& path, PhotoStrokes& out) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string hash, key;
    if (!(words >> hash >> key) || hash != "#") continue;
    if (key == "photograph:") words >> out.photograph;
    else if (key == "view:") words >> out.view.x >> out.view.y >> out.view.w >> out.view.h;
    else if (key == "scale:") words >> out.view.scale;
  }
  std::string error;
  if (!tool::ReadStrokeFile(path, out.strokes, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
  }
  return !out.photograph.empty() && out.view.w > 0 && out.view.h > 0 && out.view.scale >= 1 && out.view.scale <= 8;
}

tool::Picture Panel(host::MemoryImage& rgb, const PhotoStrokes& p, const std::vector<Point2d>& path, Rgb colour,
                    const std::vector<Point2d>& anchors) {
  tool::Picture panel = ViewOf(rgb, p.view);
  DrawPolyline(panel, p.view, path, colour);
  DrawCrosses(panel, p.view, anchors, 1, {255, 210, 0});
  std::vector<Point2d> ends;
  for (const tool::Stroke& s : p.strokes)
    for (const IntPoint e : {s.start, s.end}) ends.push_back({e.x + 0.5, e.y + 0.5});
  DrawCrosses(panel, p.view, ends, 3, {255, 255, 255});
  return panel;
}

constexpr double kDetour = 1.5;

double Length(const std::vector<Point2d>& polyline) {
  double length = 0;
  for (size_t i = 1; i < polyline.size(); ++i)
    length += std::hypot(polyline[i].x - polyline[i - 1].x, polyline[i].y - polyline[i - 1].y);
  return length;
}

bool Overlay(const std::filesystem::path& strokeFile, const std::string& library) {
  PhotoStrokes p;
  if (!ReadHeader(strokeFile.string(), p)) {
    std::fprintf(stderr, "%s: needs '# photograph:' and '# view:' lines and strokes\n", strokeFile.c_str());
    return false;
  }
  tool::Picture picture;
  std::string error;
  const std::string photograph = FindPhotograph(p.photograph);
  if (photograph.empty() || !tool::LoadPicture(photograph, picture, error)) {
    std::fprintf(stderr, "photograph %s not found (scripts/install-deps.sh bench installs it)\n", p.photograph.c_str());
    return false;
  }
  host::MemoryImage image(picture.width, picture.height, picture.channels, picture.pixels);
  host::MemoryImage rgb(picture.width, picture.height, 3);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x)
      for (int32_t c = 0; c < 3; ++c) rgb.At(x, y, c) = image.At(x, y, picture.channels == 1 ? 0 : c);
  WholeCall call(image, library);
  std::vector<Point2d> chain;
  std::vector<double> added(p.strokes.size(), 0);  // path length each call added
  std::printf("%s (%s):", strokeFile.stem().c_str(), p.photograph.c_str());
  for (size_t i = 0; i < p.strokes.size(); ++i) {
    const tool::Stroke& s = p.strokes[i];
    SmearParams params{s.start, s.end, 0, 0, 0, uint8_t(i + 1 == p.strokes.size()), 6, 10};
    PathVector path = host::NodesFromChain(chain);
    std::vector<Point2d> result;
    const int32_t code = call.Call(params, path, &result);
    if (code == kMorvendOk) {
      added[i] = Length(DenseSamples(result)) - Length(DenseSamples(chain));
      chain = result;
    }
    std::printf(" %d", code);
  }
  std::vector<Point2d> peer;
#ifdef MORVEND_WITH_OPENCV
  std::printf("; peer:");
  std::string detours;
  for (size_t i = 0; i < p.strokes.size(); ++i) {
    const std::vector<Point2d> trace = PeerTrace(rgb, p.strokes[i].start, p.strokes[i].end);
    peer.insert(peer.end(), trace.begin(), trace.end());
    std::printf(" %s", trace.empty() ? "fail" : "ok");
    const double peerLength = Length(trace);
    if (!trace.empty() && added[i] > kDetour * peerLength) {
      char text[64];
      std::snprintf(text, sizeof text, "%s%zu (%.1f x)", detours.empty() ? "" : ", ", i + 1, added[i] / peerLength);
      detours += text;
    }
  }
  std::printf("; detours: %s", detours.empty() ? "none" : detours.c_str());
#endif
  std::printf("\n");
  std::vector<Point2d> anchors;
  for (size_t i = 0; i < chain.size(); i += 3) anchors.push_back(chain[i]);
  const tool::Picture out =
      SideBySide(Panel(rgb, p, DenseSamples(chain), {255, 40, 40}, anchors), Panel(rgb, p, peer, {0, 230, 255}, {}));
  std::filesystem::path png = strokeFile;
  png.replace_extension(".png");
  if (tool::WritePng(png.string(), out, error)) return true;
  std::fprintf(stderr, "%s\n", error.c_str());
  return false;
}

}  // namespace
}  // namespace morvend::bench

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: morvend_photo_overlays FOLDER [--library DIR]\n");
    return 2;
  }
  std::string library = MORVEND_MODULE_DIR;
  if (argc == 4 && std::string(argv[2]) == "--library") library = argv[3];
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1]))
    if (entry.path().extension() == ".strokes") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  bool ok = !files.empty();
  for (const auto& file : files) ok &= morvend::bench::Overlay(file, library);
  return ok ? 0 : 1;
}
