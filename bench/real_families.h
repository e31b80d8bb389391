// The scene families of the real-texture benchmarks: a foreground cut from
// one photograph laid onto another through a known outline (or a weak
// synthetic scene), each family with any number of scenes that differ in
// where the shape lies, how it is turned and sized, which part of each
// photograph shows and the noise; and the strokes a user draws round it.
#ifndef MORVEND_BENCH_REAL_FAMILIES_H
#define MORVEND_BENCH_REAL_FAMILIES_H

#include <cstdint>
#include <string>
#include <vector>

#include "accuracy_support.h"
#include "real_scenes.h"
#include "reference_host.h"

namespace morvend::bench {

// The scene's side; the wide and corner families lay it in a photograph of
// kWideSide, the rest mirrored round it (see Family::margin).
constexpr int32_t kSceneSide = 512, kWideSide = 1280, kCornerMargin = 40;

enum class ShapeKind { kBlob, kEllipse, kStar, kNotched, kArms };

struct Family {
  std::string name;
  ShapeKind shape;
  const char* foreground;  // photograph file names; null: the synthetic scene
  const char* background;
  CompositeRecipe recipe;
  bool realTexture;  // the goals are stated for these
  bool heldOut;      // kept out of tuning: looked at only to check the result
  // The photograph's side and the scene's place in it, from its top and left
  // sides. In the middle of a 1280 x 1280 photograph every call's region is
  // the smallest an editor's photograph gives, 800 x 800, not the whole
  // scene; kCornerMargin from its sides the photograph clips the regions, as
  // for any stroke within 400 pixels of a side.
  int32_t side = kSceneSide;
  int32_t margin = 0;
};

std::vector<Family> RealFamilies();

// One scene of a family: the image with its noise, the true outline, and
// the seed its strokes are planned from. The same family and index give the
// same scene.
struct RealScene {
  host::MemoryImage image{1, 1, 3};
  Shape shape;
  uint32_t seed = 0;
};
RealScene MakeScene(const Family& family, int32_t index);

// The strokes a user means to draw round a closed outline: targets at arc
// lengths 40 to 150 px apart from a random start, each jittered up to 4 px
// off the outline; the last one closes the lap where it began.
struct StrokePlan {
  std::vector<Point2d> outline;
  double total = 0, s0 = 0;  // the outline's length and the start's arc length
  IntPoint first{};
  std::vector<double> arcs;  // the targets' arc lengths, increasing from s0
  std::vector<IntPoint> targets;
  uint32_t seed = 0;
};
StrokePlan PlanStrokes(const std::vector<Point2d>& outline, uint32_t seed);

}  // namespace morvend::bench

#endif
