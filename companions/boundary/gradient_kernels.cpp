#include "gradient_kernels.h"

#include <algorithm>
#include <cmath>

#include "region_scale.h"
#include "smoothing.h"
#include "smoothing_kernels.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// Rows y - 1, y and y + 1 of each plane.
struct PlaneRows {
  std::vector<const float*> up, row, down;
  explicit PlaneRows(size_t planes) : up(planes), row(planes), down(planes) {}
  void Of(const std::vector<FloatPlane>& planes, int32_t y) {
    for (size_t c = 0; c < planes.size(); ++c)
      up[c] = planes[c].Row(y - 1), row[c] = planes[c].Row(y), down[c] = planes[c].Row(y + 1);
  }
};

// The derivatives of the plane with the largest squared gradient at
// x ... x + 3 (0 < x, x + 4 < width) of the rows' middle row; `best`
// receives that square (-1 where no plane's is larger, as in the scalar
// pass).
struct StrongestLanes {
  __m128 gx, gy, best;
};

// The planes' count known at compile time for the usual one and three, so
// that the loop over them unrolls.
template <size_t kPlanes>
StrongestLanes StrongestOf(const PlaneRows& rows, size_t planes, int32_t x, __m128 scale) {
  const float* const* ups = rows.up.data();
  const float* const* mids = rows.row.data();
  const float* const* downs = rows.down.data();
  auto derivatives = [&](size_t c) {
    const float *up = ups[c] + x, *row = mids[c] + x, *down = downs[c] + x;
    const __m128 dx = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(row + 1), _mm_loadu_ps(row - 1)), scale);
    const __m128 dy = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(down), _mm_loadu_ps(up)), scale);
    return StrongestLanes{dx, dy, _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy))};
  };
  // The first plane's square is larger than the -1 it is compared with
  // (the planes are finite), so it is taken as it is.
  StrongestLanes s = derivatives(0);
  const size_t count = kPlanes ? kPlanes : planes;
  for (size_t c = 1; c < count; ++c) {
    const StrongestLanes d = derivatives(c);
    const __m128 larger = _mm_cmpgt_ps(d.best, s.best);
    s.best = lanes::Select(larger, d.best, s.best);
    s.gx = lanes::Select(larger, d.gx, s.gx);
    s.gy = lanes::Select(larger, d.gy, s.gy);
  }
  return s;
}

StrongestLanes Strongest(const PlaneRows& rows, int32_t x, __m128 scale) {
  const size_t planes = rows.row.size();
  if (planes == 3) return StrongestOf<3>(rows, planes, x, scale);
  if (planes == 1) return StrongestOf<1>(rows, planes, x, scale);
  return StrongestOf<0>(rows, planes, x, scale);
}

// The same for one pixel: the scalar pass's arithmetic.
struct Strongest1 {
  float gx = 0, gy = 0, best = -1;
};

Strongest1 StrongestAt(const PlaneRows& rows, int32_t x, float scale) {
  Strongest1 s;
  for (size_t c = 0; c < rows.row.size(); ++c) {
    const float dx = (rows.row[c][x + 1] - rows.row[c][x - 1]) * scale;
    const float dy = (rows.down[c][x] - rows.up[c][x]) * scale;
    const float m2 = dx * dx + dy * dy;
    if (m2 > s.best) s.best = m2, s.gx = dx, s.gy = dy;
  }
  return s;
}

// |c . n| / m, 0 where m <= 0: the region contrast of one pixel.
float Projected(float cgx, float cgy, float fgx, float fgy, float m) {
  return m <= 0 ? 0.0f : std::fabs(cgx * fgx + cgy * fgy) / m;
}

}  // namespace

Gradient ColourGradientSse2(const std::vector<FloatPlane>& smoothed, double sigma) {
  const int32_t w = smoothed[0].width, h = smoothed[0].height;
  Gradient g{FloatPlane(w, h, kUnset), FloatPlane(w, h, kUnset), FloatPlane(w, h, kUnset)};
  // Every pixel is written: the outermost rows and columns 0.
  for (FloatPlane* plane : {&g.gx, &g.gy, &g.magnitude})
    for (int32_t y = 0; y < h && w > 0; ++y) {
      float* row = plane->Row(y);
      if (y == 0 || y + 1 == h) {
        std::fill(row, row + w, 0.0f);
      } else {
        row[0] = 0, row[w - 1] = 0;
      }
    }
  const float scale = float(0.5 / StepResponse(sigma));
  const __m128 scales = _mm_set1_ps(scale);
  PlaneRows rows(smoothed.size());
  for (int32_t y = 1; y + 1 < h; ++y) {
    rows.Of(smoothed, y);
    float *gx = g.gx.Row(y), *gy = g.gy.Row(y), *m = g.magnitude.Row(y);
    int32_t x = 1;
    for (; x + 4 < w; x += 4) {
      const StrongestLanes s = Strongest(rows, x, scales);
      _mm_storeu_ps(gx + x, s.gx);
      _mm_storeu_ps(gy + x, s.gy);
      _mm_storeu_ps(m + x, _mm_sqrt_ps(s.best));
    }
    for (; x + 1 < w; ++x) {
      const Strongest1 s = StrongestAt(rows, x, scale);
      gx[x] = s.gx, gy[x] = s.gy, m[x] = std::sqrt(s.best);
    }
  }
  return g;
}

FloatPlane RegionContrastSse2(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning) {
  const int32_t w = fine.magnitude.width, h = fine.magnitude.height;
  const size_t planes = fineSmoothed.size();
  FloatPlane out(w, h, kUnset);
  if (w <= 0 || h <= 0) return out;
  // The coarse planes as they are smoothed, a few rows of each at a time.
  std::vector<SmoothedRows> coarse;
  coarse.reserve(planes);
  for (const FloatPlane& plane : fineSmoothed) coarse.emplace_back(plane, RegionSmoothingSigma(tuning));
  // A ring of twice a batch of rows of each plane: a batch made for row
  // y + 1 leaves rows y - 1 and y in place.
  constexpr int32_t kRing = 2 * kRowsAtOnce;
  std::vector<float> ring(size_t(kRing) * planes * size_t(w));
  auto coarseRow = [&](size_t c, int32_t y) { return ring.data() + (size_t(y % kRing) * planes + c) * size_t(w); };
  int32_t smoothed = 0;
  PlaneRows rows(planes);
  std::vector<float> coarseX(static_cast<size_t>(w)), coarseY(coarseX);
  const float scale = float(0.5 / StepResponse(tuning.regionSigma));
  const __m128 scales = _mm_set1_ps(scale), zero = _mm_setzero_ps();
  for (int32_t y = 0; y < h; ++y) {
    for (; smoothed <= std::min(y + 1, h - 1); smoothed += kRowsAtOnce)
      for (size_t c = 0; c < planes; ++c) {
        float* batch[kRowsAtOnce];
        for (int32_t o = 0; o < kRowsAtOnce; ++o) batch[o] = coarseRow(c, smoothed + o);
        coarse[c].Batch(batch);
      }
    const bool inner = y > 0 && y + 1 < h;
    if (inner)
      for (size_t c = 0; c < planes; ++c)
        rows.up[c] = coarseRow(c, y - 1), rows.row[c] = coarseRow(c, y), rows.down[c] = coarseRow(c, y + 1);
    const float *fgx = fine.gx.Row(y), *fgy = fine.gy.Row(y), *m = fine.magnitude.Row(y);
    float* o = out.Row(y);
    int32_t x = 0;
    // The outermost rows and columns have no coarse gradient.
    auto rest = [&](int32_t to) {
      for (; x < to; ++x) {
        const Strongest1 c = inner && x > 0 && x + 1 < w ? StrongestAt(rows, x, scale) : Strongest1{};
        o[x] = Projected(c.gx, c.gy, fgx[x], fgy[x], m[x]);
      }
    };
    rest(1);
    if (inner) {
      // Two loops: the coarse gradient, then its projection, whose division
      // is long to wait for; apart, the processor overlaps more pixels.
      for (int32_t i = x; i + 4 < w; i += 4) {
        const StrongestLanes c = Strongest(rows, i, scales);
        _mm_storeu_ps(coarseX.data() + i, c.gx);
        _mm_storeu_ps(coarseY.data() + i, c.gy);
      }
      for (; x + 4 < w; x += 4) {
        const __m128 mx = _mm_loadu_ps(m + x);
        const __m128 dot = _mm_add_ps(_mm_mul_ps(_mm_loadu_ps(coarseX.data() + x), _mm_loadu_ps(fgx + x)),
                                      _mm_mul_ps(_mm_loadu_ps(coarseY.data() + x), _mm_loadu_ps(fgy + x)));
        const __m128 contrast = _mm_div_ps(lanes::Abs(dot), mx);
        _mm_storeu_ps(o + x, lanes::Select(_mm_cmpnle_ps(mx, zero), contrast, zero));
      }
    }
    rest(w);
  }
  return out;
}

}  // namespace boundary
#endif
