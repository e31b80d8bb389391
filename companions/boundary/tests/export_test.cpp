// Ix_ImageEdgesDetect of the boundary detector: arguments, the map's values,
// the response planes' orientation and strong level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "boundary_detector.h"
#include "scenes.h"
#include "zembor_edge.h"

namespace boundary {
namespace {

constexpr int32_t kSide = 96;

EdgeDetectParams PenParams() { return EdgeDetectParams{0, 0.3, 0, 0.5, -1, -1, 0, 255, 25, 200}; }

struct Detection {
  std::vector<uint8_t> map = std::vector<uint8_t>(size_t(kSide) * kSide, 7), a = map, b = map;
  int32_t result = -1;
  Detection(std::vector<std::vector<uint8_t>>& planes, EdgeDetectParams params, HostAllocator* allocator = nullptr) {
    std::vector<uint8_t*> p;
    for (auto& plane : planes) p.push_back(plane.data());
    result = Ix_ImageEdgesDetect(p.data(), int32_t(p.size()), kSide, kSide, map.data(), a.data(), b.data(), 0,
                                 allocator, &params, false, 0);
  }
  double Magnitude(int32_t x, int32_t y) const {
    const size_t i = size_t(y) * kSide + size_t(x);
    return std::min(255.0, std::hypot(double(a[i]), double(b[i])));
  }
};

// A horizontal boundary (rows from 48 on are brighter) beside a strong
// vertical one on the left, and fine texture in the lower right.
std::vector<std::vector<uint8_t>> Scene() {
  return {test::Bytes(kSide, kSide, [](int32_t x, int32_t y) {
    double v = y < 48 ? 90 : 130;
    if (x < 20) v += 120;
    if (x >= 64 && y >= 64) v += test::Stripes(x, y, 50) - 100;
    return v;
  })};
}

TEST(Export, RefusesBadArgumentsAndRecordsAndWritesNothing) {
  auto planes = Scene();
  EdgeDetectParams bad = PenParams();
  bad.edgeValue = 256;
  const Detection badRecord(planes, bad);
  EXPECT_EQ(badRecord.result, kZemborBadRecord);
  EXPECT_EQ(badRecord.map, std::vector<uint8_t>(size_t(kSide) * kSide, 7));
  EdgeDetectParams params = PenParams();
  uint8_t out[4];
  EXPECT_EQ(Ix_ImageEdgesDetect(nullptr, 1, 2, 2, out, out, out, 0, nullptr, &params, false, 0), kZemborBadArgument);
}

TEST(Export, WritesAMapOfTheRecordsTwoValuesWithTheBoundaryOnIt) {
  auto planes = Scene();
  const Detection run(planes, PenParams());
  ASSERT_EQ(run.result, kZemborOk);
  for (uint8_t v : run.map) ASSERT_TRUE(v == 0 || v == 255);
  // The horizontal boundary lies between rows 47 and 48.
  int32_t found = 0;
  for (int32_t x = 28; x < 56; ++x) found += run.map[47 * kSide + size_t(x)] || run.map[48 * kSide + size_t(x)];
  EXPECT_EQ(found, 28);
}

TEST(Export, AHorizontalBoundaryReadsInAAndStrongBesideAStrongerEdge) {
  auto planes = Scene();
  const Detection run(planes, PenParams());
  const size_t crack = 48 * kSide + 40;  // the top crack of a pixel just under the boundary
  EXPECT_GT(run.a[crack], 4 * run.b[crack]);
  double largest = 0;
  for (int32_t y = 0; y < kSide; ++y)
    for (int32_t x = 0; x < kSide; ++x) largest = std::max(largest, run.Magnitude(x, y));
  EXPECT_GE(run.Magnitude(40, 48), largest / kStrongCrackRatio);
  // The texture's cracks read weak.
  double texture = 0;
  for (int32_t y = 72; y < 88; ++y)
    for (int32_t x = 72; x < 88; ++x) texture = std::max(texture, run.Magnitude(x, y));
  EXPECT_LT(texture, largest / kStrongCrackRatio);
}

// A faint boundary (12 grey levels) over quiet ground on the left, busy
// speckle of 60 on the right: with the scale following the texture round
// each crack the faint boundary reads above the texture; with one scale for
// the region the texture reads above it.
TEST(Responses, TheScaleFollowsTheTextureRoundEachCrack) {
  const std::vector<uint8_t> plane = test::Bytes(kSide, kSide, [](int32_t x, int32_t y) {
    if (x >= 56) return test::Speckle(x, y, 60);
    return y < 48 ? 100.0 : 112.0;
  });
  const uint8_t* planes[] = {plane.data()};
  auto largest = [](const ResponsePlanes& r, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
    double best = 0;
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) best = std::max(best, std::hypot(double(r.a.At(x, y)), double(r.b.At(x, y))));
    return best;
  };
  Tuning local, global;
  global.responseLocalGain = 0;
  for (const Tuning* tuning : {&local, &global}) {
    const DetectorOutput out = Detect(planes, 1, kSide, kSide, *tuning);
    const double faint = largest(out.responses, 16, 40, 46, 50), texture = largest(out.responses, 64, 88, 16, 80);
    if (tuning == &local) {
      EXPECT_GT(faint, texture);
    } else {
      EXPECT_LT(faint, texture);
    }
  }
}

// A host's allocator that counts its blocks and refuses the request numbered
// `refuse` (0: none).
class CountingHost : public HostAllocator {
 public:
  explicit CountingHost(int32_t refuse = 0) : refuse_(refuse) {}
  void* Allocate(uint32_t bytes) override {
    if (++requests == refuse_) return nullptr;
    ++live;
    return std::malloc(bytes);
  }
  void Free(void* block) override {
    --live;
    std::free(block);
  }
  int32_t requests = 0, live = 0;

 private:
  int32_t refuse_;
};

TEST(Export, TakesItsPlanesFromTheHostsAllocatorAndGivesThemAllBack) {
  auto planes = Scene();
  const Detection heap(planes, PenParams());
  CountingHost host;
  const Detection hosted(planes, PenParams(), &host);
  EXPECT_EQ(hosted.result, kZemborOk);
  EXPECT_GT(host.requests, 10);
  EXPECT_EQ(host.live, 0);
  EXPECT_EQ(hosted.map, heap.map);
  EXPECT_EQ(hosted.a, heap.a);
  EXPECT_EQ(hosted.b, heap.b);
  // A refused block ends the detection with its code, every block given back.
  for (const int32_t refuse : {1, host.requests / 2, host.requests}) {
    CountingHost refusing(refuse);
    EXPECT_EQ(Detection(planes, PenParams(), &refusing).result, kZemborNoMemory) << refuse;
    EXPECT_EQ(refusing.live, 0) << refuse;
  }
}

}  // namespace
}  // namespace boundary
