// The detector's outputs, bit for bit: digests of the edge map and both
// response planes on seeded scenes (flat, shapes, textured and noisy; one
// to four planes; odd sizes; every smoothing radius and both threshold
// modes), recorded from the detector with region-adaptive thresholds and
// compressed response planes. Any change to the detector's speed must leave
// every digest as it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "zembor_edge.h"

namespace morvend {
namespace {

enum class Scene { kNoise, kShapes, kTexture };

struct DigestCase {
  int32_t width, height, channels;
  Scene scene;
  uint32_t seed;
  int32_t radius;  // -1 the detector's choice
  int32_t thresholdMode;
  bool option;
  uint64_t digest;
};

// A triangle wave of period 2 * half, 0 ... half: texture without floating point,
// so that the scene is the same on every target.
int32_t Triangle(int32_t v, int32_t half) {
  const int32_t m = v % (2 * half);
  return m < half ? m : 2 * half - m;
}

std::vector<std::vector<uint8_t>> ScenePlanes(const DigestCase& c) {
  std::mt19937 random(c.seed);
  std::vector<std::vector<uint8_t>> planes(size_t(c.channels),
                                           std::vector<uint8_t>(size_t(c.width) * size_t(c.height)));
  const int32_t cx = int32_t(random() % uint32_t(c.width)), cy = int32_t(random() % uint32_t(c.height));
  const int32_t r2 = int32_t(random() % 4000) + 50;
  for (int32_t y = 0; y < c.height; ++y)
    for (int32_t x = 0; x < c.width; ++x)
      for (int32_t ch = 0; ch < c.channels; ++ch) {
        const int32_t n = int32_t(random() % 33) - 16;  // sensor noise, +-16
        int32_t v = 0;
        switch (c.scene) {
          case Scene::kNoise: v = int32_t(random() & 0xFF); break;
          case Scene::kShapes: {
            const bool disc = (x - cx) * (x - cx) + (y - cy) * (y - cy) < r2;
            const bool box = x > c.width / 5 && x < c.width / 2 && y > c.height / 2;
            v = disc ? 170 - 30 * ch : box ? 40 + 45 * ch : 80 + x / 8 + 20 * ch;
            v += n / 2;
            break;
          }
          case Scene::kTexture:
            v = 60 + 25 * ch + 2 * Triangle(x + 3 * ch, 5) * Triangle(y, 7) + n;
            if ((x / 37 + y / 29) % 3 == 0) v += 60;
            break;
        }
        planes[size_t(ch)][size_t(y) * size_t(c.width) + size_t(x)] = uint8_t(std::clamp(v, 0, 255));
      }
  return planes;
}

// FNV-1a over the three outputs.
uint64_t Digest(const std::vector<uint8_t>& map, const std::vector<uint8_t>& a,
                const std::vector<uint8_t>& b) {
  uint64_t h = 14695981039346656037ull;
  for (const auto* out : {&map, &a, &b})
    for (uint8_t v : *out) h = (h ^ v) * 1099511628211ull;
  return h;
}

class DetectorDigest : public testing::TestWithParam<DigestCase> {};

TEST_P(DetectorDigest, OutputsStayBitIdentical) {
  const DigestCase& c = GetParam();
  std::vector<std::vector<uint8_t>> planes = ScenePlanes(c);
  std::vector<uint8_t*> pointers;
  for (auto& p : planes) pointers.push_back(p.data());
  const size_t area = size_t(c.width) * size_t(c.height);
  std::vector<uint8_t> map(area, 0x5A), a(area, 0x5A), b(area, 0x5A);
  EdgeDetectParams params{0, 0.3, c.thresholdMode, 0.5, -1, c.radius, 0, 255, 25, 200};
  ASSERT_EQ(Ix_ImageEdgesDetect(pointers.data(), c.channels, c.width, c.height, map.data(), a.data(),
                                b.data(), 0, nullptr, &params, c.option, 0),
            0);
  // Pure noise has no edges: the thresholds stand above it.
  if (area >= 1000 && c.scene != Scene::kNoise) {
    EXPECT_GT(std::count(map.begin(), map.end(), 255), 0) << "a scene with edges";
  }
  char hex[32];
  std::snprintf(hex, sizeof hex, "0x%016llxull", static_cast<unsigned long long>(Digest(map, a, b)));
  EXPECT_EQ(Digest(map, a, b), c.digest) << "digest " << hex;
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, DetectorDigest,
    testing::Values(
        DigestCase{1, 1, 1, Scene::kNoise, 1, -1, 0, false, 0xd94d12186c0f2fb7ull},
        DigestCase{1, 1, 3, Scene::kNoise, 2, -1, 1, false, 0xd94d12186c0f2fb7ull},
        DigestCase{2, 7, 2, Scene::kNoise, 3, -1, 0, false, 0xe316176e71279c29ull},
        DigestCase{7, 2, 4, Scene::kNoise, 4, -1, 0, true, 0x713344df0caf1fd5ull},
        DigestCase{3, 3, 1, Scene::kNoise, 5, -1, 0, false, 0x74ea84a8806d5a57ull},
        DigestCase{5, 9, 3, Scene::kShapes, 6, -1, 0, false, 0x3701e00b0ca5abf4ull},
        DigestCase{17, 13, 1, Scene::kNoise, 7, 0, 0, false, 0x22670164034fcfcfull},
        DigestCase{33, 31, 2, Scene::kTexture, 8, 1, 0, false, 0x64b818bfaa1b3cc3ull},
        DigestCase{64, 48, 3, Scene::kTexture, 9, 2, 1, false, 0x6ac715c3b0babe00ull},
        DigestCase{100, 37, 4, Scene::kShapes, 10, 4, 0, false, 0xbca93d85c5cac3e1ull},
        DigestCase{129, 65, 3, Scene::kNoise, 11, -1, 0, true, 0x37fcbd70d183e3e5ull},
        DigestCase{200, 200, 1, Scene::kShapes, 12, -1, 0, false, 0x0b4e53a649f794a9ull},
        DigestCase{200, 200, 3, Scene::kTexture, 13, -1, 0, false, 0x38dbc1fb7c617af1ull},
        DigestCase{801, 333, 1, Scene::kTexture, 14, -1, 0, false, 0xad230c50d5da4724ull},
        DigestCase{801, 333, 3, Scene::kTexture, 15, -1, 0, false, 0x1d427368d489ddafull},
        DigestCase{801, 333, 4, Scene::kShapes, 16, 3, 1, true, 0xd81c0d1f87f4a5fcull},
        DigestCase{333, 801, 2, Scene::kNoise, 17, -1, 0, false, 0x73cd9a4391669362ull},
        DigestCase{800, 800, 3, Scene::kTexture, 18, -1, 0, false, 0x1252850ee898bb6dull}));

}  // namespace
}  // namespace morvend
