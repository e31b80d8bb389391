#include "gradient_kernels.h"

#include <cmath>

#include "region_scale.h"
#include "smoothing.h"
#include "smoothing_kernels.h"
#include "sse2_lanes.h"

#ifdef __SSE2__
namespace boundary {
namespace {

// The derivatives of the plane with the largest squared gradient at
// (x ... x + 3, y), 0 <= y - 1, y + 1 < height, 0 <= x - 1, x + 4 < width;
// `best` receives that square (-1 where no plane's is larger, as in the
// scalar pass).
struct StrongestLanes {
  __m128 gx, gy, best;
};

StrongestLanes Strongest(const std::vector<FloatPlane>& planes, int32_t x, int32_t y, __m128 scale) {
  StrongestLanes s{_mm_setzero_ps(), _mm_setzero_ps(), _mm_set1_ps(-1.0f)};
  for (const FloatPlane& plane : planes) {
    const float *up = plane.Row(y - 1) + x, *row = plane.Row(y) + x, *down = plane.Row(y + 1) + x;
    const __m128 dx = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(row + 1), _mm_loadu_ps(row - 1)), scale);
    const __m128 dy = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(down), _mm_loadu_ps(up)), scale);
    const __m128 m2 = _mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy));
    const __m128 larger = _mm_cmpgt_ps(m2, s.best);
    s.best = lanes::Select(larger, m2, s.best);
    s.gx = lanes::Select(larger, dx, s.gx);
    s.gy = lanes::Select(larger, dy, s.gy);
  }
  return s;
}

// The same for one pixel: the scalar pass's arithmetic.
struct Strongest1 {
  float gx = 0, gy = 0, best = -1;
};

Strongest1 StrongestAt(const std::vector<FloatPlane>& planes, int32_t x, int32_t y, float scale) {
  Strongest1 s;
  for (const FloatPlane& plane : planes) {
    const float dx = (plane.At(x + 1, y) - plane.At(x - 1, y)) * scale;
    const float dy = (plane.At(x, y + 1) - plane.At(x, y - 1)) * scale;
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
  Gradient g{FloatPlane(w, h), FloatPlane(w, h), FloatPlane(w, h)};
  const float scale = float(0.5 / StepResponse(sigma));
  const __m128 scales = _mm_set1_ps(scale);
  for (int32_t y = 1; y + 1 < h; ++y) {
    float *gx = g.gx.Row(y), *gy = g.gy.Row(y), *m = g.magnitude.Row(y);
    int32_t x = 1;
    for (; x + 4 < w; x += 4) {
      const StrongestLanes s = Strongest(smoothed, x, y, scales);
      _mm_storeu_ps(gx + x, s.gx);
      _mm_storeu_ps(gy + x, s.gy);
      _mm_storeu_ps(m + x, _mm_sqrt_ps(s.best));
    }
    for (; x + 1 < w; ++x) {
      const Strongest1 s = StrongestAt(smoothed, x, y, scale);
      gx[x] = s.gx, gy[x] = s.gy, m[x] = std::sqrt(s.best);
    }
  }
  return g;
}

FloatPlane RegionContrastSse2(const std::vector<FloatPlane>& fineSmoothed, const Gradient& fine, const Tuning& tuning) {
  std::vector<FloatPlane> coarse;
  coarse.reserve(fineSmoothed.size());
  for (const FloatPlane& plane : fineSmoothed) coarse.push_back(GaussianSmoothSse2(plane, RegionSmoothingSigma(tuning)));
  const int32_t w = fine.magnitude.width, h = fine.magnitude.height;
  FloatPlane out(w, h);
  const float scale = float(0.5 / StepResponse(tuning.regionSigma));
  const __m128 scales = _mm_set1_ps(scale), zero = _mm_setzero_ps();
  for (int32_t y = 0; y < h; ++y) {
    const float *fgx = fine.gx.Row(y), *fgy = fine.gy.Row(y), *m = fine.magnitude.Row(y);
    float* o = out.Row(y);
    const bool inner = y > 0 && y + 1 < h;
    int32_t x = 0;
    // The outermost rows and columns have no coarse gradient.
    auto rest = [&](int32_t to) {
      for (; x < to; ++x) {
        const Strongest1 c = inner && x > 0 && x + 1 < w ? StrongestAt(coarse, x, y, scale) : Strongest1{};
        o[x] = Projected(c.gx, c.gy, fgx[x], fgy[x], m[x]);
      }
    };
    rest(1);
    if (inner)
      for (; x + 4 < w; x += 4) {
        const StrongestLanes c = Strongest(coarse, x, y, scales);
        const __m128 mx = _mm_loadu_ps(m + x);
        const __m128 dot = _mm_add_ps(_mm_mul_ps(c.gx, _mm_loadu_ps(fgx + x)), _mm_mul_ps(c.gy, _mm_loadu_ps(fgy + x)));
        const __m128 contrast = _mm_div_ps(lanes::Abs(dot), mx);
        _mm_storeu_ps(o + x, lanes::Select(_mm_cmpnle_ps(mx, zero), contrast, zero));
      }
    rest(w);
  }
  return out;
}

}  // namespace boundary
#endif
