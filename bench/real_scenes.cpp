/*
 * Builds benchmark scenes from photographs: finds an installed file, resamples square parts of
 * decoded pictures, extends a square by mirroring, turns an outline into per-pixel coverage and
 * mixes two images through it. Crops serve as the foreground and background of Composite, and
 * ShapeCoverage supplies its weights. Coverage is a row-major array with one value per pixel, so
 * both images and the array must share one square size. Nothing is kept between calls.
 */
#include "real_scenes.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "support/scenes.h"

namespace morvend::bench {
namespace {
// Blur sigma, in pixels, of the background copy that Composite takes its local colours from.
constexpr double kSurroundSigma = 16;
}  // namespace

std::string FindPhotograph(const std::string& fileName) {
  static const char* const kFolders[] = {
      "/usr/share/doc/opencv-doc/examples/data",
      "/usr/lib/python3/dist-packages/skimage/data",
  };
  // Folders are tried in order, so a name present in both resolves to the first.
  for (const char* folder : kFolders) {
    const std::filesystem::path path = std::filesystem::path(folder) / fileName;
    if (std::filesystem::exists(path)) return path.string();
  }
  return {};
}

// The default crop has zoom 1 and sits centred, so the shorter side is used whole.
host::MemoryImage CoverSquare(const tool::Picture& picture, int32_t side) { return CropSquare(picture, side, {}); }

host::MemoryImage CropSquare(const tool::Picture& picture, int32_t side, const Crop& crop) {
  host::MemoryImage out(side, side, 3);
  // Source pixels per output pixel. A 640 x 480 picture at zoom 2 and side 512 gives 480 / 2 / 512
  // = 0.46875, a 240-pixel square; centred, x0 is (640 - 240) * 0.5 = 200. Zooms below 1 count as
  // 1, so the square never exceeds the picture.
  const double scale = std::min(double(picture.width), double(picture.height)) / std::max(1.0, crop.zoom) / side;
  const double x0 = (picture.width - side * scale) * std::clamp(crop.x, 0.0, 1.0);
  const double y0 = (picture.height - side * scale) * std::clamp(crop.y, 0.0, 1.0);
  // Clamping repeats the border pixel where interpolation reaches past the picture; a one-channel
  // picture feeds all three outputs.
  auto at = [&](int32_t x, int32_t y, int32_t c) {
    x = std::clamp(x, 0, picture.width - 1), y = std::clamp(y, 0, picture.height - 1);
    const int32_t channel = picture.channels == 1 ? 0 : c;
    return double(picture.pixels[(size_t(y) * size_t(picture.width) + size_t(x)) * size_t(picture.channels) +
                                 size_t(channel)]);
  };
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      // The half-pixel shifts map pixel centres to pixel centres; without them the crop would sit
      // off by a fraction of a pixel whenever scale is not 1.
      const double sx = x0 + (x + 0.5) * scale - 0.5, sy = y0 + (y + 0.5) * scale - 0.5;
      const int32_t ix = int32_t(std::floor(sx)), iy = int32_t(std::floor(sy));
      const double fx = sx - ix, fy = sy - iy;
      for (int32_t c = 0; c < 3; ++c) {
        const double top = at(ix, iy, c) * (1 - fx) + at(ix + 1, iy, c) * fx;
        const double bottom = at(ix, iy + 1, c) * (1 - fx) + at(ix + 1, iy + 1, c) * fx;
        out.At(x, y, c) = uint8_t(std::lround(std::clamp(top * (1 - fy) + bottom * fy, 0.0, 255.0)));
      }
    }
  return out;
}

host::MemoryImage Mirrored(const host::MemoryImage& square, int32_t side, int32_t canvas, int32_t margin) {
  const std::vector<uint8_t>& pixels = square.Pixels();
  // Reflection about the square's outermost pixels, as far as the canvas needs.
  auto fold = [side](int32_t p) {
    const int32_t period = 2 * side;
    p %= period;
    // C++'s remainder keeps the sign of p. With side 512, -1 becomes 1023 and folds to 0, and 512
    // folds to 511, so the edge pixel appears twice at each seam.
    if (p < 0) p += period;
    return p < side ? p : period - 1 - p;
  };
  host::MemoryImage out(canvas, canvas, 3);
  for (int32_t y = 0; y < canvas; ++y)
    for (int32_t x = 0; x < canvas; ++x)
      for (int32_t c = 0; c < 3; ++c)
        out.At(x, y, c) = pixels[(size_t(fold(y - margin)) * size_t(side) + size_t(fold(x - margin))) * 3 + size_t(c)];
  return out;
}

std::vector<double> ShapeCoverage(const Shape& shape, int32_t side) {
  constexpr int32_t kSamples = 16;
  // A pixel the outline crosses has its centre within 0.71 px of it; the
  // band is wider than that so that the outline's resampling cannot miss one.
  std::vector<uint8_t> nearOutline(size_t(side) * size_t(side), 0);
  for (const Point2d& p : Densified(shape.outline, 0.25))
    for (int32_t y = int32_t(std::floor(p.y - 1.5)); y <= int32_t(std::floor(p.y + 1.5)); ++y)
      for (int32_t x = int32_t(std::floor(p.x - 1.5)); x <= int32_t(std::floor(p.x + 1.5)); ++x)
        if (x >= 0 && y >= 0 && x < side && y < side && std::hypot(x + 0.5 - p.x, y + 0.5 - p.y) < 1.5)
          nearOutline[size_t(y) * size_t(side) + size_t(x)] = 1;
  std::vector<double> coverage(nearOutline.size());
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const size_t i = size_t(y) * size_t(side) + size_t(x);
      if (!nearOutline[i]) {
        coverage[i] = shape.inside(x + 0.5, y + 0.5) ? 1 : 0;
        continue;
      }
      // Of 256 samples at sub-cell centres, 128 inside give a coverage of 0.5.
      int32_t hits = 0;
      for (int32_t sy = 0; sy < kSamples; ++sy)
        for (int32_t sx = 0; sx < kSamples; ++sx)
          hits += shape.inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples) ? 1 : 0;
      coverage[i] = double(hits) / (kSamples * kSamples);
    }
  return coverage;
}

host::MemoryImage Composite(const host::MemoryImage& foreground, const host::MemoryImage& background,
                            const std::vector<double>& coverage, const CompositeRecipe& recipe) {
  host::MemoryImage out = background;
  // The low-contrast foreground is opaque: it moves towards the colour the
  // background has around it, so the background's own edges do not show
  // through it.
  host::MemoryImage surround = background;
  test::GaussianBlur(surround, kSurroundSigma);
  const std::vector<uint8_t>& fg = foreground.Pixels();
  const std::vector<uint8_t>& bg = background.Pixels();
  const std::vector<uint8_t>& near = surround.Pixels();
  const int32_t side = out.Width();
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) {
      const size_t i = size_t(y) * size_t(side) + size_t(x);
      for (int32_t c = 0; c < 3; ++c) {
        const size_t k = i * 3 + size_t(c);
        // Blend 0 keeps the foreground and 1 replaces it with the blurred background. With
        // foreground 200, surround 100 and blend 0.75, f is 125; over background 80 at coverage
        // 0.5 the pixel is 102.5, stored as 103.
        const double b = bg[k], f = fg[k] + recipe.blend * (near[k] - fg[k]);
        out.At(x, y, c) = uint8_t(std::lround(f * coverage[i] + b * (1 - coverage[i])));
      }
    }
  // Blurring after the mix softens the outline together with both textures.
  test::GaussianBlur(out, recipe.blur);
  return out;
}

}  // namespace morvend::bench
