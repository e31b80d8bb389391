// Draws the bundled sample: one object whose outline mixes curves and sharp
// corners, on a textured background; writes the picture and a stroke file
// that goes once around the outline.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

#include "image_io.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

// The outline: a rounded top (half ellipse) over a trapezoid with sharp corners.
bool Inside(double x, double y) {
  const double cx = 320, top = 210;
  if (y < top) {
    const double dx = (x - cx) / 170, dy = (y - top) / 120;
    return dx * dx + dy * dy < 1;
  }
  if (y > 380) return false;
  const double half = 170 - (y - top) * 0.45;  // narrows toward the base
  return std::abs(x - cx) < half;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  morvend::tool::Picture picture{kWidth, kHeight, 3, std::vector<uint8_t>(kWidth * kHeight * 3)};
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0, 6);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      int hits = 0;
      for (int s = 0; s < 16; ++s) hits += Inside(x + (s % 4 + 0.5) / 4, y + (s / 4 + 0.5) / 4);
      const double cover = hits / 16.0;
      const double texture = 18 * std::sin(x * 0.21) * std::cos(y * 0.17) + 10 * std::sin((x + 2 * y) * 0.05);
      const double bg[3] = {120 + texture, 140 + texture, 110 + texture};
      const double fg[3] = {200 + 0.2 * texture, 90, 60};
      for (int c = 0; c < 3; ++c) {
        const double v = fg[c] * cover + bg[c] * (1 - cover) + noise(random);
        picture.pixels[(y * kWidth + x) * 3 + c] = uint8_t(std::lround(std::fmin(255, std::fmax(0, v))));
      }
    }
  std::string error;
  if (!morvend::tool::WritePng(folder + "/sample.png", picture, error)) {
    std::fprintf(stderr, "morvend_make_sample: %s\n", error.c_str());
    return 1;
  }

  // Strokes around the outline, clockwise from the left end of the dome.
  std::vector<std::pair<double, double>> points;
  for (int k = 0; k <= 6; ++k) {
    const double a = kPi + k * kPi / 6;
    points.push_back({320 + 170 * std::cos(a), 210 + 120 * std::sin(a)});
  }
  points.push_back({320 + 170 - 0.45 * 85, 210 + 85});
  points.push_back({320 + 170 - 0.45 * 170, 380});
  points.push_back({320, 380});
  points.push_back({320 - 170 + 0.45 * 170, 380});
  points.push_back({320 - 170 + 0.45 * 85, 210 + 85});
  points.push_back(points.front());
  std::ofstream strokes(folder + "/sample.strokes");
  strokes << "# x0 y0 x1 y1: strokes around the object, in drawing order\n";
  const int jitter[] = {2, -3, 1, 3, -2, 2, -1, 3, -2, 1, 2, -3};
  for (size_t i = 0; i + 1 < points.size(); ++i)
    strokes << std::lround(points[i].first) << " " << std::lround(points[i].second) + jitter[i % 12] << " "
            << std::lround(points[i + 1].first) + jitter[(i + 5) % 12] << " " << std::lround(points[i + 1].second)
            << "\n";
  std::printf("wrote %s/sample.png and %s/sample.strokes\n", folder.c_str(), folder.c_str());
  return 0;
}
