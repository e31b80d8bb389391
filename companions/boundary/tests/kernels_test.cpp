// Each vector kernel against the scalar pass that defines it, bit for bit,
// on seeded random planes of sizes that leave every kind of remainder (and
// 1 x 1, 1 x N, N x 1, sizes below a kernel's reach).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>

#include "boundary_strength.h"
#include "along_edges.h"
#include "boundary_strength_kernels.h"
#include "crack_peaks.h"
#include "gradient.h"
#include "gradient_kernels.h"
#include "noise.h"
#include "noise_kernels.h"
#include "region_scale.h"
#include "responses.h"
#include "ridges.h"
#include "ridges_kernels.h"
#include "responses_kernels.h"
#include "smoothing.h"
#include "smoothing_kernels.h"

#ifdef __SSE2__
namespace boundary {
namespace {

struct Size {
  int32_t w, h;
};
constexpr Size kSizes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {3, 3}, {4, 5}, {5, 4}, {7, 3}, {16, 16}, {17, 13}, {37, 50}, {64, 31}};

std::string Name(const Size& s, int32_t planes = 1) {
  return std::to_string(s.w) + " x " + std::to_string(s.h) + " x " + std::to_string(planes);
}

// The index of the first value whose bits differ, or -1.
template <class T>
ptrdiff_t FirstDifference(const Plane<T>& a, const Plane<T>& b) {
  if (a.width != b.width || a.height != b.height) return 0;
  for (size_t i = 0; i < a.values.size(); ++i)
    if (std::memcmp(&a.values[i], &b.values[i], sizeof(T)) != 0) return ptrdiff_t(i);
  return -1;
}

// Grey levels as a photograph's planes hold them: bytes, some flat runs.
FloatPlane RandomBytes(const Size& s, std::mt19937& random) {
  std::uniform_int_distribution<int32_t> level(0, 255), run(0, 3);
  FloatPlane p(s.w, s.h);
  float last = 0;
  for (float& v : p.values) v = last = run(random) == 0 ? last : float(level(random));
  return p;
}

std::vector<FloatPlane> RandomPlanes(const Size& s, int32_t count, double sigma, std::mt19937& random) {
  std::vector<FloatPlane> planes;
  for (int32_t c = 0; c < count; ++c) planes.push_back(GaussianSmoothScalar(RandomBytes(s, random), sigma));
  return planes;
}

TEST(Kernels, SmoothingEqualsTheScalarPass) {
  std::mt19937 random(11);
  for (const Size& s : kSizes)
    for (double sigma : {0.0, 1.22, 1.41, 2.74, 7.0}) {
      const FloatPlane in = RandomBytes(s, random);
      EXPECT_EQ(FirstDifference(GaussianSmoothVector(in, sigma), GaussianSmoothScalar(in, sigma)), -1)
          << Name(s) << ", sigma " << sigma;
    }
}

// A plane of bytes smoothed as it stands, against the scalar pass over its floats.
TEST(Kernels, SmoothingOfBytesEqualsTheScalarPass) {
  std::mt19937 random(16);
  for (const Size& s : kSizes)
    for (double sigma : {0.0, 1.22, 1.41, 2.74}) {
      const FloatPlane in = RandomBytes(s, random);
      const std::vector<uint8_t> bytes(in.values.begin(), in.values.end());
      EXPECT_EQ(FirstDifference(GaussianSmoothVector(bytes.data(), s.w, s.h, sigma), GaussianSmoothScalar(in, sigma)), -1)
          << Name(s) << ", sigma " << sigma;
    }
}

// `count` rows of `width` values, and where each one starts.
struct RandomRows {
  std::vector<std::vector<float>> values;
  std::vector<const float*> pointers;
  RandomRows(int32_t count, int32_t width, std::mt19937& random)
      : values(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(width))) {
    std::uniform_real_distribution<float> value(0.0f, 255.0f);
    for (auto& row : values) {
      for (float& v : row) v = value(random);
      pointers.push_back(row.data());
    }
  }
};

// The row sums with AVX (where this processor has it) against SSE2 alone,
// for every remainder of the eight- and four-lane blocks.
TEST(Kernels, RowSumsEqualWithEitherVectorWidth) {
  std::mt19937 random(15);
  for (double sigma : {0.0, 1.22, 2.74, 7.0}) {
    const std::vector<float> k = GaussianKernel(sigma);
    const int32_t taps = int32_t(k.size());
    for (int32_t width = 1; width <= 80; ++width) {
      const RandomRows rows(taps, width, random);
      const std::vector<const float*>& pointers = rows.pointers;
      std::vector<float> best(static_cast<size_t>(width)), sse2(best);
      WeightedRowSum(pointers.data(), k.data(), taps, best.data(), width);
      WeightedRowSumSse2(pointers.data(), k.data(), taps, sse2.data(), width);
      EXPECT_EQ(std::memcmp(best.data(), sse2.data(), best.size() * sizeof(float)), 0)
          << "width " << width << ", sigma " << sigma;
    }
  }
}

// Four rows at once, with AVX where this processor has it and with SSE2
// alone, against the row sums one row at a time.
TEST(Kernels, FourRowSumsEqualTheRowSums) {
  std::mt19937 random(21);
  for (double sigma : {0.0, 1.22, 2.18, 7.0}) {
    const std::vector<float> k = GaussianKernel(sigma);
    const int32_t taps = int32_t(k.size()), rows = taps + kRowsAtOnce - 1;
    for (int32_t width = 1; width <= 80; ++width) {
      const RandomRows in(rows, width, random);
      const std::vector<const float*>& pointers = in.pointers;
      std::vector<float> best(size_t(kRowsAtOnce) * size_t(width)), sse2(best), one(best);
      float *bestRows[kRowsAtOnce], *sse2Rows[kRowsAtOnce];
      for (int32_t o = 0; o < kRowsAtOnce; ++o) {
        bestRows[o] = best.data() + o * width, sse2Rows[o] = sse2.data() + o * width;
        WeightedRowSumSse2(pointers.data() + o, k.data(), taps, one.data() + o * width, width);
      }
      WeightedRowSums4(pointers.data(), k.data(), taps, bestRows, width);
      WeightedRowSums4Sse2(pointers.data(), k.data(), taps, sse2Rows, width);
      EXPECT_EQ(std::memcmp(best.data(), one.data(), one.size() * sizeof(float)), 0)
          << "width " << width << ", sigma " << sigma;
      EXPECT_EQ(std::memcmp(sse2.data(), one.data(), one.size() * sizeof(float)), 0)
          << "width " << width << ", sigma " << sigma;
    }
  }
}

TEST(Kernels, GradientEqualsTheScalarPass) {
  std::mt19937 random(12);
  for (const Size& s : kSizes)
    for (int32_t count : {1, 2, 3}) {
      const std::vector<FloatPlane> planes = RandomPlanes(s, count, 1.22, random);
      const Gradient fast = ColourGradientSse2(planes, 1.22), scalar = ColourGradientScalar(planes, 1.22);
      EXPECT_EQ(FirstDifference(fast.gx, scalar.gx), -1) << Name(s, count);
      EXPECT_EQ(FirstDifference(fast.gy, scalar.gy), -1) << Name(s, count);
      EXPECT_EQ(FirstDifference(fast.magnitude, scalar.magnitude), -1) << Name(s, count);
    }
}

TEST(Kernels, RegionContrastEqualsTheScalarPass) {
  std::mt19937 random(13);
  const Tuning tuning;
  for (const Size& s : kSizes)
    for (int32_t count : {1, 2, 3}) {
      const std::vector<FloatPlane> planes = RandomPlanes(s, count, tuning.fineSigma, random);
      Gradient fine = ColourGradientScalar(planes, tuning.fineSigma);
      // Some pixels without a fine gradient, whose contrast stays 0.
      for (size_t i = 0; i < fine.magnitude.values.size(); i += 5) fine.magnitude.values[i] = 0;
      EXPECT_EQ(FirstDifference(RegionContrastSse2(planes, fine, tuning), RegionContrastScalar(planes, fine, tuning)),
                -1)
          << Name(s, count);
    }
}

TEST(Kernels, NoiseResidualsCountAsTheScalarPass) {
  std::mt19937 random(18);
  for (const Size& s : kSizes) {
    const FloatPlane levels = RandomBytes(s, random);
    const std::vector<uint8_t> bytes(levels.values.begin(), levels.values.end());
    std::vector<uint32_t> fast(kLargestResidual + 1, 0), scalar(fast);
    CountResidualsSse2(bytes.data(), s.w, s.h, fast.data());
    CountResiduals(bytes.data(), s.w, s.h, scalar.data());
    EXPECT_EQ(fast, scalar) << Name(s);
  }
  // The largest residuals either way, +-2040: a checkerboard, each sample
  // and its corners at one level, its sides at the other.
  for (uint8_t centre : {uint8_t(255), uint8_t(0)}) {
    BytePlane plane(40, 3);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 40; ++x) plane.At(x, y) = (x + y) % 2 == 0 ? centre : uint8_t(255 - centre);
    std::vector<uint32_t> fast(kLargestResidual + 1, 0), scalar(fast);
    CountResidualsSse2(plane.values.data(), 40, 3, fast.data());
    CountResiduals(plane.values.data(), 40, 3, scalar.data());
    EXPECT_EQ(fast, scalar) << "centre " << int(centre);
    EXPECT_EQ(fast[2040], 19u) << "centre " << int(centre);
  }
}

TEST(Kernels, RidgesEqualTheScalarPass) {
  std::mt19937 random(17);
  // Few strength levels, so that ties with the pixels ahead and behind are
  // common, some of them zero or negative; gradients in every direction,
  // some exactly on the slopes between the lattice directions.
  std::uniform_int_distribution<int32_t> level(-1, 4), component(-3, 3), kind(0, 3);
  for (const Size& s : kSizes) {
    FloatPlane strength(s.w, s.h);
    Gradient fine{FloatPlane(s.w, s.h), FloatPlane(s.w, s.h), FloatPlane(s.w, s.h)};
    for (size_t i = 0; i < strength.values.size(); ++i) {
      strength.values[i] = float(level(random));
      const float gx = float(component(random));
      fine.gx.values[i] = gx;
      const int32_t k = kind(random);
      fine.gy.values[i] = k == 0 ? kRidgeFlat * gx : k == 1 ? -kRidgeSteep * gx : float(component(random));
    }
    EXPECT_EQ(FirstDifference(RidgesSse2(strength, fine), RidgesScalar(strength, fine)), -1) << Name(s);
  }
}

// Strengths from none to more than the fine gradient (a share of 1).
FloatPlane StrengthsOf(const Gradient& fine, std::mt19937& random) {
  std::uniform_real_distribution<float> share(-0.2f, 1.5f);
  FloatPlane strength(fine.magnitude.width, fine.magnitude.height);
  for (size_t i = 0; i < strength.values.size(); ++i)
    strength.values[i] = std::max(0.0f, share(random)) * fine.magnitude.values[i];
  return strength;
}

TEST(Kernels, CrackResponsesEqualTheScalarPass) {
  std::mt19937 random(14);
  for (const Size& s : kSizes)
    for (int32_t count : {1, 3})
      for (double scale : {0.5, 4.0, 40.0}) {
        const std::vector<FloatPlane> planes = RandomPlanes(s, count, 1.22, random);
        const Gradient fine = ColourGradientScalar(planes, 1.22);
        const FloatPlane strength = StrengthsOf(fine, random);
        // With the planes' own scale, and with a scale that varies from pixel to pixel.
        FloatPlane gain(s.w, s.h);
        std::uniform_real_distribution<float> gains(0.1f, 3.0f);
        for (float& g : gain.values) g = gains(random);
        const FloatPlane* const none = nullptr;
        for (const FloatPlane* local : {none, static_cast<const FloatPlane*>(&gain)}) {
          const ResponsePlanes fast = CrackResponsesSse2(planes, 1.22, fine, strength, scale, local);
          const ResponsePlanes scalar = CrackResponsesScalar(planes, 1.22, fine, strength, scale, local);
          EXPECT_EQ(FirstDifference(fast.a, scalar.a), -1) << Name(s, count) << ", scale " << scale;
          EXPECT_EQ(FirstDifference(fast.b, scalar.b), -1) << Name(s, count) << ", scale " << scale;
        }
      }
}

// The crack responses peaked across each edge in one kernel, against the two
// scalar passes in turn; depths that leave most of a response, and more
// than all of it.
TEST(Kernels, PeakedCrackResponsesEqualTheScalarPasses) {
  std::mt19937 random(23);
  for (const Size& s : kSizes)
    for (int32_t count : {1, 3})
      for (const auto& [depth, reach] : {std::pair{1.0, 2}, std::pair{0.4, 1}, std::pair{1.5, 3}}) {
        const std::vector<FloatPlane> planes = RandomPlanes(s, count, 1.22, random);
        const Gradient fine = ColourGradientScalar(planes, 1.22);
        const FloatPlane strength = StrengthsOf(fine, random);
        const ResponsePlanes fast = CrackResponsesSse2(planes, 1.22, fine, strength, 4.0, nullptr, depth, reach);
        const ResponsePlanes scalar =
            PeakAcrossCracks(CrackResponsesScalar(planes, 1.22, fine, strength, 4.0), planes, depth, reach);
        EXPECT_EQ(FirstDifference(fast.a, scalar.a), -1) << Name(s, count) << ", depth " << depth;
        EXPECT_EQ(FirstDifference(fast.b, scalar.b), -1) << Name(s, count) << ", depth " << depth;
      }
}

// Gradients in every direction, exactly on the boundaries between the
// tangent's eight directions too, and none; responses of every byte.
TEST(Kernels, SmoothAlongEdgesEqualsTheScalarPass) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int32_t> byte(-60, 255), kind(0, 5);
  std::uniform_real_distribution<float> component(-40.0f, 40.0f);
  for (const Size& s : kSizes) {
    ResponsePlanes in{BytePlane(s.w, s.h), BytePlane(s.w, s.h)};
    Gradient fine{FloatPlane(s.w, s.h), FloatPlane(s.w, s.h), FloatPlane(s.w, s.h)};
    for (size_t i = 0; i < in.a.values.size(); ++i) {
      in.a.values[i] = uint8_t(std::max(0, byte(random))), in.b.values[i] = uint8_t(std::max(0, byte(random)));
      const float gx = component(random);
      const int32_t k = kind(random);
      fine.gx.values[i] = k == 0 ? 0.0f : gx;
      fine.gy.values[i] = k == 1 ? 0.0f : k == 2 ? gx * std::sqrt(3.0f) : k == 3 ? -gx / std::sqrt(3.0f) : component(random);
    }
    const ResponsePlanes fast = SmoothAlongEdgesSse2(in, fine), scalar = SmoothAlongEdgesScalar(in, fine);
    EXPECT_EQ(FirstDifference(fast.a, scalar.a), -1) << Name(s);
    EXPECT_EQ(FirstDifference(fast.b, scalar.b), -1) << Name(s);
  }
}

// Planes from one pixel to wide enough that most samples (read up to ten
// pixels out) stay inside, with pixels without contrast or gradient, and
// gradients in every direction: some samples on whole pixels, many near
// the borders outside the plane.
TEST(Kernels, BoundaryStrengthEqualsTheScalarPass) {
  std::mt19937 random(19);
  std::uniform_real_distribution<float> value(0.0f, 60.0f), component(-40.0f, 40.0f);
  std::uniform_int_distribution<int32_t> kind(0, 5);
  Tuning tuning;
  for (Size s : {kSizes[0], kSizes[3], kSizes[5], kSizes[9], kSizes[10], kSizes[11], Size{23, 23}, Size{61, 47}})
    for (double offset : {7.0, 2.5}) {
      tuning.surroundOffset = offset;
      FloatPlane located(s.w, s.h), surround(s.w, s.h);
      Gradient fine{FloatPlane(s.w, s.h), FloatPlane(s.w, s.h), FloatPlane(s.w, s.h)};
      for (size_t i = 0; i < located.values.size(); ++i) {
        const int32_t k = kind(random);
        const float gx = k == 1 ? 0.0f : component(random), gy = k == 2 ? 0.0f : component(random);
        fine.gx.values[i] = gx, fine.gy.values[i] = gy;
        fine.magnitude.values[i] = k == 3 ? 0.0f : std::sqrt(gx * gx + gy * gy);
        located.values[i] = k == 3 ? 0.0f : k == 4 ? -1.0f : value(random);
        surround.values[i] = value(random);
      }
      FloatPlane fast(s.w, s.h);
      WriteLocatedContrastSse2(fine, surround, tuning, fast);
      EXPECT_EQ(FirstDifference(fast, LocatedContrastScalar(fine, surround, tuning)), -1) << Name(s);
      WriteStrengthSse2(fine, located, surround, tuning, fast);
      EXPECT_EQ(FirstDifference(fast, BoundaryStrengthScalar(fine, located, surround, tuning)), -1)
          << Name(s) << ", offset " << offset;
    }
}

// The passes that take the place of a plane given to them give what they
// give beside it.
TEST(Kernels, PassesInTheirInputsPlaceGiveTheSame) {
  std::mt19937 random(20);
  const Tuning tuning;
  for (Size s : {kSizes[0], kSizes[7], kSizes[11], Size{61, 47}}) {
    const std::vector<FloatPlane> planes = RandomPlanes(s, 3, tuning.fineSigma, random);
    Gradient fine = ColourGradientScalar(planes, tuning.fineSigma);
    for (size_t i = 0; i < fine.magnitude.values.size(); i += 7) fine.magnitude.values[i] = 0;
    const FloatPlane contrast = RegionContrastScalar(planes, fine, tuning);
    const FloatPlane surround = SurroundEnergyScalar(fine, tuning);
    const FloatPlane located = LocatedContrast(fine, contrast, tuning);
    EXPECT_EQ(FirstDifference(LocatedContrast(fine, FloatPlane(contrast), tuning), located), -1) << Name(s);
    const FloatPlane strength = BoundaryStrength(fine, located, surround, tuning);
    EXPECT_EQ(FirstDifference(BoundaryStrength(fine, FloatPlane(located), surround, tuning), strength), -1) << Name(s);
    EXPECT_EQ(FirstDifference(strength, BoundaryStrengthScalar(fine, located, surround, tuning)), -1) << Name(s);
    EXPECT_EQ(FirstDifference(TextureScaleGain(FloatPlane(surround), 3.0, tuning), TextureScaleGain(surround, 3.0, tuning)),
              -1)
        << Name(s);
  }
}

}  // namespace
}  // namespace boundary
#endif
