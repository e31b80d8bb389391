// Scenes made from real photographs: a foreground cut from one photograph
// laid onto another through the exact coverage of a known shape, then
// blurred and noised. The photographs come from Debian's opencv-doc and
// python3-skimage packages (scripts/install-deps.sh bench installs them).
#ifndef MORVEND_BENCH_REAL_SCENES_H
#define MORVEND_BENCH_REAL_SCENES_H

#include <cstdint>
#include <string>

#include "accuracy_support.h"
#include "image_io.h"
#include "reference_host.h"

namespace morvend::bench {

// The full path of a photograph shipped by those packages, by file name;
// empty when it is not installed.
std::string FindPhotograph(const std::string& fileName);

// A square part of a photograph: `zoom` 1 takes the largest square, 2 one of
// half its side; `x` and `y` (0 to 1) place it from the left and top end of
// the room left around it to the right and bottom end.
struct Crop {
  double zoom = 1, x = 0.5, y = 0.5;
};

// That part of `picture` scaled to side x side, three channels.
host::MemoryImage CropSquare(const tool::Picture& picture, int32_t side, const Crop& crop);
// `picture` scaled to cover side x side and cropped at its centre.
host::MemoryImage CoverSquare(const tool::Picture& picture, int32_t side);

// `square` (side x side, three channels) in a larger square of `canvas`
// pixels, `margin` from its top and left sides, the rest filled with its
// mirror images: the same texture at the same scale all round, as a larger
// photograph would have it.
host::MemoryImage Mirrored(const host::MemoryImage& square, int32_t side, int32_t canvas, int32_t margin);

// The share of pixel (x, y) inside `shape`: 16 x 16 samples for pixels the
// outline passes near, the centre sample elsewhere.
std::vector<double> ShapeCoverage(const Shape& shape, int32_t side);

struct CompositeRecipe {
  double blend;  // the foreground moved this share of the way to the background's local colour
  double blur;   // Gaussian sigma in pixels
  double noise;  // sigma in grey levels
};

// foreground over background through `coverage`, then the blur; the noise,
// which changes from lap to lap, is the caller's.
host::MemoryImage Composite(const host::MemoryImage& foreground, const host::MemoryImage& background,
                            const std::vector<double>& coverage, const CompositeRecipe& recipe);

}  // namespace morvend::bench

#endif
