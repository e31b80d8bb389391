/*
 * Runs a library folder's edge detector over the whole image, labels the connected pieces of the
 * resulting map, then walks the outline in order and looks for a labelled pixel near each point.
 * Consecutive misses are counted as runs, which give the gaps, and the labels met give the pieces.
 * An early return leaves `measured` false, so callers must check it before using the figures.
 */
#include "outline_in_map.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "edges/edge_map.h"
#include "module_loader.h"
#include "zembor_edge.h"

namespace morvend::bench {
namespace {

// 8-connected pieces of the map's edge pixels: a label per pixel, 0 none.
std::vector<int32_t> LabelPieces(const std::vector<uint8_t>& map, int32_t width, int32_t height) {
  std::vector<int32_t> label(map.size(), 0);
  // An explicit stack instead of recursion: a long edge cannot exhaust the call stack.
  std::vector<size_t> stack;
  int32_t next = 0;
  for (size_t seed = 0; seed < map.size(); ++seed) {
    if (map[seed] != 255 || label[seed] != 0) continue;
    label[seed] = ++next;
    stack.assign(1, seed);
    while (!stack.empty()) {
      const size_t i = stack.back();
      stack.pop_back();
      const int32_t x = int32_t(i % size_t(width)), y = int32_t(i / size_t(width));
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          const int32_t u = x + dx, v = y + dy;
          if (u < 0 || v < 0 || u >= width || v >= height) continue;
          const size_t j = size_t(v) * size_t(width) + size_t(u);
          // Labelled when pushed, not when popped, so a pixel enters the stack only once.
          if (map[j] == 255 && label[j] == 0) label[j] = next, stack.push_back(j);
        }
    }
  }
  return label;
}

}  // namespace

OutlineInMap MeasureOutlineInMap(host::MemoryImage& image, const std::vector<Point2d>& outline, double spacing,
                                 const std::string& libraryFolder) {
  OutlineInMap result;
  // The folder's own detector, loaded for this measurement as the pen loads it for a call.
  const std::unique_ptr<void, void (*)(void*)> module(host::OpenModule(libraryFolder + "/Zembor_MorvendEdge.dll"),
                                                      host::CloseModule);
  const auto detect = reinterpret_cast<EdgeDetectFn>(host::ModuleExport(module.get(), "Ix_ImageEdgesDetect"));
  // An empty outline must stop here, since the found share divides by its size.
  if (detect == nullptr || outline.empty()) return result;
  const int32_t width = image.Width(), height = image.Height(), channels = image.Channels();
  const size_t area = size_t(width) * size_t(height);
  IntRect whole{0, 0, width, height};
  std::vector<std::vector<uint8_t>> planes;
  // These pointers survive the growth of `planes`: moving an inner vector keeps its heap buffer.
  std::vector<uint8_t*> rows;
  for (int32_t c = 0; c < channels; ++c) {
    planes.emplace_back(area);
    if (!image.ReadChannel(planes.back().data(), c, &whole, 0)) return result;
    rows.push_back(planes.back().data());
  }
  std::vector<uint8_t> map(area), a(area), b(area);
  EdgeDetectParams params = StageDetectParams();
  if (detect(rows.data(), channels, width, height, map.data(), a.data(), b.data(), 0, nullptr, &params, false, 0) != 0)
    return result;
  const std::vector<int32_t> label = LabelPieces(map, width, height);
  std::vector<int32_t> piecesSeen;
  size_t found = 0, run = 0, longest = 0, leadingRun = 0;
  bool anyFound = false;
  for (const Point2d& p : outline) {
    // floor, not a plain cast, which would pull -0.5 into pixel 0.
    const int32_t x = int32_t(std::floor(p.x)), y = int32_t(std::floor(p.y));
    int32_t piece = 0;
    // Both loops stop at the first labelled pixel, so a point counts towards one piece even if its
    // block touches two.
    for (int32_t dy = -1; dy <= 1 && piece == 0; ++dy)
      for (int32_t dx = -1; dx <= 1 && piece == 0; ++dx) {
        const int32_t u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < width && v < height) piece = label[size_t(v) * size_t(width) + size_t(u)];
      }
    if (piece != 0) {
      ++found;
      if (std::find(piecesSeen.begin(), piecesSeen.end(), piece) == piecesSeen.end()) piecesSeen.push_back(piece);
      // A run of misses is closed by the next found point. The run before the first found point is
      // only set aside, because it may continue the one at the end: with 10 points and misses at
      // 0, 1, 8 and 9, leadingRun is 2 and the final run 2, which makes one gap of 4.
      if (run > 0) {
        if (anyFound) ++result.gaps, longest = std::max(longest, run);
        else leadingRun = run;
      }
      anyFound = true;
      run = 0;
    } else {
      ++run;
    }
  }
  // The outline is closed: a run at its end goes on into the one at its start.
  if (anyFound && run + leadingRun > 0) ++result.gaps, longest = std::max(longest, run + leadingRun);
  result.measured = true;
  result.found = double(found) / double(outline.size());
  // Points times their spacing: 7 misses at 0.5 px are 3.5 px.
  result.longest = double(longest) * spacing;
  result.pieces = int(piecesSeen.size());
  return result;
}

}  // namespace morvend::bench
