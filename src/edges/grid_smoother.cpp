#include "edges/grid_smoother.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "edges/bilateral_grid.h"
#include "entry/working_memory.h"

namespace morvend {
namespace {

// floor(f + 0.5) without a library call: truncation is the floor for the
// non-negative values the filter yields.
inline float RoundHalfUp(float f) {
  const float g = f + 0.5f;
  return g >= 0.0f && g < 2147483648.0f ? float(int32_t(g)) : std::floor(g);
}

// Largest float below 2^31: a value clamped to [0, this] converts to int32
// without overflow.
constexpr float kBelowTwoTo31 = 2147483520.0f;

// One value of RoundCapped's fast path; `inexact` is set when the truncation
// would not be the floor (g outside [0, 2^31), or NaN).
inline float RoundCappedFast(float value, float scale, int32_t& inexact) {
  const float g = scale * value + 0.5f;
  const float low = g > 0.0f ? g : 0.0f;  // NaN: 0
  const float clamped = low < kBelowTwoTo31 ? low : kBelowTwoTo31;
  inexact |= int32_t(clamped != g);
  const float r = float(int32_t(clamped));
  return r >= 255.0f ? 255.0f : r;
}

// min(255, RoundHalfUp(scale * value)) of each of `count` values, four at a
// time: the truncation is taken where it is the floor, and a block of four
// holding any other value is redone exactly before it is stored, so that
// `out` may be `values`.
void RoundCapped(const float* values, float scale, size_t count, float* out) {
  const auto exact = [&](size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      const float r = RoundHalfUp(scale * values[k]);
      out[k] = r >= 255.0f ? 255.0f : r;
    }
  };
  size_t i = 0;
#if defined(__SSE2__)
  const __m128 vScale = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f), zero = _mm_setzero_ps();
  const __m128 below = _mm_set1_ps(kBelowTwoTo31), cap = _mm_set1_ps(255.0f);
  for (; i + 4 <= count; i += 4) {
    const __m128 g = _mm_add_ps(_mm_mul_ps(vScale, _mm_loadu_ps(values + i)), half);
    const __m128 clamped = _mm_min_ps(_mm_max_ps(g, zero), below);  // maxps takes 0 for NaN
    if (_mm_movemask_ps(_mm_cmpneq_ps(clamped, g)) != 0) {
      exact(i, i + 4);
      continue;
    }
    const __m128 r = _mm_cvtepi32_ps(_mm_cvttps_epi32(clamped));
    _mm_storeu_ps(out + i, _mm_min_ps(r, cap));
  }
#endif
  for (; i < count; ++i) {
    int32_t inexact = 0;
    const float r = RoundCappedFast(values[i], scale, inexact);
    if (inexact != 0) {
      exact(i, i + 1);
    } else {
      out[i] = r;
    }
  }
}

// Copies from a plane of `rows` rows of `length` floats into the transposed
// plane (`length` rows of `rows` floats), each value through `op` on its
// way, in square tiles so that neither side is walked with a stride of a
// whole plane for long, and with SSE2 in blocks of 4 x 4. `op` maps one
// float (and, with SSE2, four lanes alike) to what is stored.
constexpr int32_t kTile = 32;

template <typename Op>
inline void TransposeScalar(const float* in, size_t inStride, float* out, size_t outStride, int32_t r0,
                            int32_t r1, int32_t c0, int32_t c1, const Op& op) {
  for (int32_t c = c0; c < c1; ++c)
    for (int32_t r = r0; r < r1; ++r)
      out[size_t(c) * outStride + size_t(r)] = op.One(in[size_t(r) * inStride + size_t(c)]);
}

template <typename Op>
void Transpose(const float* in, int32_t rows, int32_t length, float* out, const Op& op) {
  const size_t inStride = size_t(length), outStride = size_t(rows);
  for (int32_t r0 = 0; r0 < rows; r0 += kTile) {
    const int32_t r1 = std::min(r0 + kTile, rows);
    for (int32_t c0 = 0; c0 < length; c0 += kTile) {
      const int32_t c1 = std::min(c0 + kTile, length);
#if defined(__SSE2__)
      const int32_t r4 = r0 + (r1 - r0) / 4 * 4, c4 = c0 + (c1 - c0) / 4 * 4;
      for (int32_t r = r0; r < r4; r += 4)
        for (int32_t c = c0; c < c4; c += 4) {
          const float* from = in + size_t(r) * inStride + size_t(c);
          __m128 a = op.Four(_mm_loadu_ps(from)), b = op.Four(_mm_loadu_ps(from + inStride));
          __m128 d = op.Four(_mm_loadu_ps(from + 2 * inStride)), e = op.Four(_mm_loadu_ps(from + 3 * inStride));
          _MM_TRANSPOSE4_PS(a, b, d, e);
          float* to = out + size_t(c) * outStride + size_t(r);
          _mm_storeu_ps(to, a);
          _mm_storeu_ps(to + outStride, b);
          _mm_storeu_ps(to + 2 * outStride, d);
          _mm_storeu_ps(to + 3 * outStride, e);
        }
      TransposeScalar(in, inStride, out, outStride, r4, r1, c0, c1, op);  // rows left over
      TransposeScalar(in, inStride, out, outStride, r0, r4, c4, c1, op);  // columns left over
#else
      TransposeScalar(in, inStride, out, outStride, r0, r1, c0, c1, op);
#endif
    }
  }
}

// value / 255, the intensity 0 ... 1 of a grey level 0 ... 255.
struct Normalise {
  float One(float v) const { return v / 255.0f; }
#if defined(__SSE2__)
  __m128 Four(__m128 v) const { return _mm_div_ps(v, _mm_set1_ps(255.0f)); }
#endif
};

// min(255, RoundHalfUp(255 * value)): a filtered intensity back as a grey
// level, as RoundCapped works it out, four at a time where the truncation
// is the floor.
struct GreyLevelOf {
  float One(float v) const {
    const float r = RoundHalfUp(255.0f * v);
    return r >= 255.0f ? 255.0f : r;
  }
#if defined(__SSE2__)
  __m128 Four(__m128 v) const {
    const __m128 g = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(255.0f), v), _mm_set1_ps(0.5f));
    const __m128 clamped = _mm_min_ps(_mm_max_ps(g, _mm_setzero_ps()), _mm_set1_ps(kBelowTwoTo31));
    if (_mm_movemask_ps(_mm_cmpneq_ps(clamped, g)) == 0)
      return _mm_min_ps(_mm_cvtepi32_ps(_mm_cvttps_epi32(clamped)), _mm_set1_ps(255.0f));
    alignas(16) float lanes[4];
    _mm_store_ps(lanes, v);
    for (float& lane : lanes) lane = One(lane);
    return _mm_load_ps(lanes);
  }
#endif
};

// min(255, floor(v + 0.5)) of `count` values as bytes; the values are
// RoundCapped's, whole numbers 0 ... 255, or lower only past its exact path.
void StoreBytes(const float* values, size_t count, uint8_t* bytes) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= count; i += 8) {
    const __m128i low = _mm_cvttps_epi32(_mm_loadu_ps(values + i));
    const __m128i high = _mm_cvttps_epi32(_mm_loadu_ps(values + i + 4));
    const __m128i words = _mm_packs_epi32(low, high);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes + i), _mm_packus_epi16(words, words));
  }
#endif
  for (; i < count; ++i) bytes[i] = uint8_t(values[i]);
}

}  // namespace

GridSmoother::~GridSmoother() { GiveBackPlanes(); }

void GridSmoother::GiveBackPlanes() {
  if (!loaded_) return;
  GiveBack(KeptBuffer::kSmootherInput, std::move(input_));
  GiveBack(KeptBuffer::kSmootherOutput, std::move(output_));
  input_.clear();
  output_.clear();
  loaded_ = false;
  smoothed_ = false;
}

bool GridSmoother::Load(uint8_t* const* rows, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return false;
  width_ = width;
  height_ = height;
  area_ = width * height;
  GiveBackPlanes();
  input_ = TakeKept<Plane>(KeptBuffer::kSmootherInput, size_t(area_));
  output_ = TakeKept<Plane>(KeptBuffer::kSmootherOutput, size_t(area_));
  loaded_ = true;
  float* plane = input_.data();
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows[y];
    float* out = plane + size_t(y) * size_t(width);
    for (int32_t x = 0; x < width; ++x) out[x] = float(row[x]);
  }
  return true;
}

void GridSmoother::Smooth(float spaceSampling, float rangeSampling) {
  if (!loaded_) return;
  // Two planes carry the whole run, so that no third one is taken fresh from
  // the heap: the output plane, not written before the end, holds the
  // column-order copy of the intensities (each value over 255 on its way);
  // the filter writes into the input plane, no longer read; the way back
  // into rows in the output plane rounds each value to a grey level.
  FloatImage source, filtered;
  source.width = width_;
  source.height = height_;
  source.values.swap(output_);
  Transpose(input_.data(), height_, width_, source.values.data(), Normalise{});
  filtered.values.swap(input_);
  BilateralFilter(source, spaceSampling, rangeSampling, filtered);
  output_.swap(source.values);
  input_.swap(filtered.values);
  Transpose(input_.data(), width_, height_, output_.data(), GreyLevelOf{});
  smoothed_ = true;
}

void GridSmoother::Store(const ByteImage& destination) const {
  if (!destination.Exists() || !loaded_) return;
  const float* out = output_.data();
  // After Smooth the plane holds whole numbers up to 255 (lower only past
  // the rounding's exact path), which min(255, floor(v + 0.5)) leaves as
  // they are: only a plane not smoothed needs the rounding.
  std::vector<float> row(smoothed_ ? 0 : static_cast<size_t>(width_));
  for (int32_t y = 0; y < height_; ++y) {
    const float* values = out + size_t(y) * size_t(width_);
    if (!smoothed_) {
      RoundCapped(values, 1.0f, row.size(), row.data());
      values = row.data();
    }
    StoreBytes(values, size_t(width_), destination.rows[y]);
  }
}

}  // namespace morvend
