/*
 * Builds the benchmark's pictures and a plan of strokes around an outline. MakeScene turns one
 * entry of RealFamilies and an index into a shape and its image: two photographs composited
 * through the shape's coverage, or a synthetic drawing when the family names no foreground, with
 * noise added last. PlanStrokes works apart from this and cuts an outline into arcs with target
 * points. Both draw from locally seeded generators, so with the same standard library the same
 * arguments repeat the same draws. The state kept between calls is a cache of loaded photographs.
 */
#include "real_families.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

#include "image_io.h"
#include "support/scenes.h"

namespace morvend::bench {
namespace {

// A family's scenes move the shape this far from the scene's centre at
// most, size it 0.9 to 1.05 times and turn it freely; each photograph shows
// a part of it zoomed up to this much.
constexpr double kMaxShift = 24, kMinScale = 0.9, kMaxScale = 1.05, kMaxZoom = 1.35;

// Loads each file once per process and keeps it under its name. A picture that cannot be found or
// read ends the program with status 1, so callers need no error path.
const tool::Picture& LoadedPhotograph(const char* fileName) {
  static std::map<std::string, tool::Picture> loaded;
  if (const auto found = loaded.find(fileName); found != loaded.end()) return found->second;
  const std::string path = FindPhotograph(fileName);
  tool::Picture picture;
  std::string error;
  if (path.empty() || !tool::LoadPicture(path, picture, error)) {
    std::fprintf(stderr, "photograph %s not found (scripts/install-deps.sh bench installs it)\n", fileName);
    std::exit(1);
  }
  // The returned reference stays valid as more photographs are loaded, because std::map does not
  // move its elements on insertion.
  return loaded.emplace(fileName, std::move(picture)).first->second;
}

// The crop is taken at kSceneSide whatever the family's side, and only families of another side go
// through Mirrored, with the family's margin.
host::MemoryImage Photograph(const char* fileName, const Crop& crop, const Family& family) {
  const host::MemoryImage square = CropSquare(LoadedPhotograph(fileName), kSceneSide, crop);
  return family.side == kSceneSide ? square : Mirrored(square, kSceneSide, family.side, family.margin);
}

Shape ShapeOf(ShapeKind kind, const Placement& at) {
  switch (kind) {
    case ShapeKind::kBlob: return BlobShape(at);
    case ShapeKind::kEllipse: return EllipseShape(at);
    case ShapeKind::kStar: return StarShape(at);
    case ShapeKind::kNotched: return NotchedShape(at);
    case ShapeKind::kArms: return ArmsShape(at);
  }
  // Reached only by a value outside the cases above. With no default in the switch, compilers can
  // still warn when a new kind is left out.
  return BlobShape(at);
}

// The scene's own random source: the family's name and the scene's index.
std::mt19937 SceneRandom(const Family& family, int32_t index) {
  // FNV-1a over the name, so renaming a family changes its scenes, and families that share
  // photographs but not a name get different seeds.
  uint32_t h = 2166136261u;
  for (char c : family.name) h = (h ^ uint8_t(c)) * 16777619u;
  // Unsigned arithmetic wraps, so a large index is well defined here.
  return std::mt19937(h + uint32_t(index) * 7919u);
}

}  // namespace

// In the recipe braces the last two numbers are blur and noise: {0, 1.5, 6} is b1.5 n6. Null
// photograph names select the synthetic branch of MakeScene.
std::vector<Family> RealFamilies() {
  using K = ShapeKind;
  // Half of the extra width, which puts the kSceneSide square in the middle of the wide picture.
  constexpr int32_t kWideMargin = (kWideSide - kSceneSide) / 2;
  // Held out: families of other photograph pairs, every shape kind among
  // them, kept out of tuning so that a change tuned on the rest can be
  // checked on pictures it never saw.
  return {
      {"blob: baboon on coffee, b1 n2", K::kBlob, "baboon.jpg", "coffee.png", {0, 1, 2}, true, false},
      {"ellipse: fruits on brick, b2 n3", K::kEllipse, "fruits.jpg", "brick.png", {0, 2, 3}, true, false},
      {"star: coffee on grass, b1 n2", K::kStar, "coffee.png", "grass.png", {0, 1, 2}, true, false},
      {"blob: fruits on grass, low contrast, b2 n2", K::kBlob, "fruits.jpg", "grass.png", {0.6, 2, 2}, true, false},
      {"ellipse: baboon on building, low contrast, b3 n3", K::kEllipse, "baboon.jpg", "building.jpg", {0.6, 3, 3}, true, false},
      {"star: starry night on coffee, low contrast, b1.5 n3", K::kStar, "starry_night.jpg", "coffee.png", {0.6, 1.5, 3}, true, false},
      {"notched: cat on gravel, b1 n2", K::kNotched, "chelsea.png", "gravel.png", {0, 1, 2}, true, false},
      {"notched: apple on brick, low contrast, b2 n3", K::kNotched, "apple.jpg", "brick.png", {0.6, 2, 3}, true, false},
      {"arms: orange on aerial view, b1.5 n2", K::kArms, "orange.jpg", "aero3.jpg", {0, 1.5, 2}, true, false},
      {"arms: squirrel on toys, b1 n2", K::kArms, "squirrel_cls.jpg", "rubberwhale1.png", {0, 1, 2}, true, false},
      {"blob: astronaut on starry night, soft, b4 n2", K::kBlob, "astronaut.png", "starry_night.jpg", {0, 4, 2}, true, false},
      {"ellipse: camera on moon, grey, low contrast, b2 n3", K::kEllipse, "camera.png", "moon.png", {0.6, 2, 3}, true, false},
      {"wide blob: baboon on coffee, b1 n2", K::kBlob, "baboon.jpg", "coffee.png", {0, 1, 2}, true, false, kWideSide, kWideMargin},
      {"wide star: coffee on grass, b1 n2", K::kStar, "coffee.png", "grass.png", {0, 1, 2}, true, false, kWideSide, kWideMargin},
      {"wide ellipse: baboon on building, low contrast, b3 n3", K::kEllipse, "baboon.jpg", "building.jpg", {0.6, 3, 3}, true, false, kWideSide, kWideMargin},
      {"corner star: coffee on grass, b1 n2", K::kStar, "coffee.png", "grass.png", {0, 1, 2}, true, false, kWideSide, kCornerMargin},
      {"corner ellipse: baboon on building, low contrast, b3 n3", K::kEllipse, "baboon.jpg", "building.jpg", {0.6, 3, 3}, true, false, kWideSide, kCornerMargin},
      {"notched: circuit board on cobbles, low contrast, b2 n3", K::kNotched, "board.jpg", "leuvenA.jpg", {0.6, 2, 3}, true, true},
      {"arms: gravel on rocket launch, b1 n3", K::kArms, "gravel.png", "rocket.jpg", {0, 1, 3}, true, true},
      {"star: graffiti on tissue, b1.5 n2", K::kStar, "graf1.png", "ihc.png", {0, 1.5, 2}, true, true},
      {"blob: butterfly on clutter, soft, b3 n2", K::kBlob, "butterfly.jpg", "stuff.jpg", {0, 3, 2}, true, true},
      {"wide notched: motorcycle on house, b1 n2", K::kNotched, "motorcycle_left.png", "home.jpg", {0, 1, 2}, true, true, kWideSide, kWideMargin},
      {"weak synthetic star: c25 n6 b1.5", K::kStar, nullptr, nullptr, {0, 1.5, 6}, false, false},
  };
}

RealScene MakeScene(const Family& family, int32_t index) {
  std::mt19937 random = SceneRandom(family, index);
  std::uniform_real_distribution<double> unit(0, 1);
  auto between = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
  // The shape is placed around the middle of the kSceneSide square, not of the whole picture, so
  // the margin moves the shape too.
  const double centre = family.margin + kSceneSide / 2.0;
  // Braces evaluate left to right, which fixes the draw order: x shift, y shift, size, turn.
  // Reordering or adding a draw changes the scenes.
  const Placement at{centre + between(-kMaxShift, kMaxShift), centre + between(-kMaxShift, kMaxShift),
                     between(kMinScale, kMaxScale), between(0, 2 * kPi)};
  // Both crops are drawn here rather than inside the Composite call, where the order of evaluating
  // arguments is unspecified.
  const Crop front{between(1, kMaxZoom), unit(random), unit(random)};
  const Crop back{between(1, kMaxZoom), unit(random), unit(random)};

  RealScene scene;
  scene.shape = ShapeOf(family.shape, at);
  // Depends on the index alone: index 2 gives 2029 in every family.
  scene.seed = uint32_t(1000 * index + 29);
  if (family.foreground == nullptr) {
    scene.image = test::DrawScene(family.side, family.side, 3, scene.shape.inside, {125, 115, 130}, {100, 108, 94}, 8);
    test::GaussianBlur(scene.image, family.recipe.blur);
  } else {
    scene.image = Composite(Photograph(family.foreground, front, family), Photograph(family.background, back, family),
                            ShapeCoverage(scene.shape, family.side), family.recipe);
  }
  // Comes after the blur, which would otherwise smooth the noise away.
  test::AddNoise(scene.image, family.recipe.noise, scene.seed);
  return scene;
}

// Arc positions are measured along the outline from its start and run from s0 to s0 + total, so
// they may exceed total. With s0 100, total 300 and pieces of 150, 120 and 90, arcs becomes 250,
// 370, 400: the last piece is cut at the end. An outline of length 1 or less yields no arcs.
StrokePlan PlanStrokes(const std::vector<Point2d>& outline, uint32_t seed) {
  StrokePlan plan{outline, OutlineLength(outline), 0, {}, {}, {}, seed};
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> piece(40, 150);
  plan.s0 = std::uniform_real_distribution<double>(0, plan.total)(random);
  plan.first = Jittered(AtLength(outline, plan.s0, plan.total), 4, random);
  for (double s = plan.s0; s < plan.s0 + plan.total - 1;) {
    s = std::min(s + piece(random), plan.s0 + plan.total);
    const bool last = s >= plan.s0 + plan.total;
    plan.arcs.push_back(s);
    // A piece that reaches the end reuses the already jittered first point, so the strokes close
    // exactly instead of ending on a second jitter of the same spot.
    plan.targets.push_back(last ? plan.first : Jittered(AtLength(outline, s, plan.total), 4, random));
  }
  return plan;
}

}  // namespace morvend::bench
