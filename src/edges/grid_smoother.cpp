#include "edges/grid_smoother.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

// The transposes between the grey image's rows and the filter's columns go
// in square tiles, so that neither side is walked with a stride of a whole
// plane for long: `block`(r, c) for each block of 4 x 4 (rows r ... r + 3,
// columns c ... c + 3) with SSE2, `one`(r, c) for every element left over.
constexpr int32_t kTile = 32;

template <typename Block, typename One>
void ForTiles(int32_t rows, int32_t columns, const Block& block, const One& one) {
  for (int32_t r0 = 0; r0 < rows; r0 += kTile) {
    const int32_t r1 = std::min(r0 + kTile, rows);
    for (int32_t c0 = 0; c0 < columns; c0 += kTile) {
      const int32_t c1 = std::min(c0 + kTile, columns);
      int32_t r4 = r0, c4 = c0;
#if defined(__SSE2__)
      r4 = r0 + (r1 - r0) / 4 * 4, c4 = c0 + (c1 - c0) / 4 * 4;
      for (int32_t c = c0; c < c4; c += 4)
        for (int32_t r = r0; r < r4; r += 4) block(r, c);
#else
      (void)block;
#endif
      for (int32_t c = c0; c < c1; ++c)
        for (int32_t r = r4; r < r1; ++r) one(r, c);  // rows left over
      for (int32_t c = c4; c < c1; ++c)
        for (int32_t r = r0; r < r4; ++r) one(r, c);  // columns left over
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

// The grey image's bytes as intensities (Normalise of each byte's float),
// transposed into column order (`height` floats a column) on the way: the
// byte plane is read once and no row-order float plane is made.
void LoadColumns(const uint8_t* const* rows, int32_t height, int32_t width, float* out) {
  const Normalise op;
  const size_t outStride = size_t(height);
  const auto block = [&](int32_t r, int32_t c) {
#if defined(__SSE2__)
    const auto four = [&](int32_t row) {
      int32_t bytes;
      std::memcpy(&bytes, rows[row] + c, 4);
      const __m128i zero = _mm_setzero_si128();
      const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero);
      return op.Four(_mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero)));
    };
    __m128 a = four(r), b = four(r + 1), d = four(r + 2), e = four(r + 3);
    _MM_TRANSPOSE4_PS(a, b, d, e);
    float* to = out + size_t(c) * outStride + size_t(r);
    _mm_storeu_ps(to, a);
    _mm_storeu_ps(to + outStride, b);
    _mm_storeu_ps(to + 2 * outStride, d);
    _mm_storeu_ps(to + 3 * outStride, e);
#else
    (void)r, (void)c;
#endif
  };
  ForTiles(height, width, block, [&](int32_t r, int32_t c) {
    out[size_t(c) * outStride + size_t(r)] = op.One(float(rows[r][c]));
  });
}

// The filtered intensities (column order, `height` floats a column) back
// as grey levels (GreyLevelOf: whole numbers 0 ... 255) straight into the
// rows of `destination`: no row-order float plane is made.
void StoreColumns(const float* in, int32_t height, int32_t width, const ByteImage& destination) {
  const GreyLevelOf op;
  const size_t inStride = size_t(height);
  const auto block = [&](int32_t r, int32_t c) {
#if defined(__SSE2__)
    const float* from = in + size_t(c) * inStride + size_t(r);
    __m128 a = op.Four(_mm_loadu_ps(from)), b = op.Four(_mm_loadu_ps(from + inStride));
    __m128 d = op.Four(_mm_loadu_ps(from + 2 * inStride)), e = op.Four(_mm_loadu_ps(from + 3 * inStride));
    _MM_TRANSPOSE4_PS(a, b, d, e);  // rows r ... r + 3 now
    const __m128i low = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_cvttps_epi32(b));
    const __m128i high = _mm_packs_epi32(_mm_cvttps_epi32(d), _mm_cvttps_epi32(e));
    alignas(16) uint8_t lanes[16];  // row r + k in bytes 4k ... 4k + 3
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), _mm_packus_epi16(low, high));
    for (int32_t k = 0; k < 4; ++k) std::memcpy(destination.rows[r + k] + c, lanes + 4 * k, 4);
#else
    (void)r, (void)c;
#endif
  };
  ForTiles(height, width, block, [&](int32_t r, int32_t c) {
    destination.rows[r][c] = uint8_t(op.One(in[size_t(c) * inStride + size_t(r)]));
  });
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
  // The intensities are what Smooth filters: made here, in the column order
  // the filter reads.
  LoadColumns(rows, height, width, input_.data());
  return true;
}

void GridSmoother::Smooth(float spaceSampling, float rangeSampling) {
  if (!loaded_) return;
  // Two planes carry the whole run: the input plane holds the intensities
  // in column order (Load), the filter writes into the output plane, and
  // Store reads it back into rows as grey levels.
  FloatImage source, filtered;
  source.width = width_;
  source.height = height_;
  source.values.swap(input_);
  filtered.values.swap(output_);
  BilateralFilter(source, spaceSampling, rangeSampling, filtered);
  input_.swap(source.values);
  output_.swap(filtered.values);
  smoothed_ = true;
}

void GridSmoother::Store(const ByteImage& destination) const {
  if (!destination.Exists() || !loaded_) return;
  if (smoothed_) {
    StoreColumns(output_.data(), height_, width_, destination);
    return;
  }
  // Not smoothed: the output plane as it is, rounded and capped.
  const float* out = output_.data();
  std::vector<float> row(static_cast<size_t>(width_));
  for (int32_t y = 0; y < height_; ++y) {
    RoundCapped(out + size_t(y) * size_t(width_), 1.0f, row.size(), row.data());
    StoreBytes(row.data(), size_t(width_), destination.rows[y]);
  }
}

}  // namespace morvend
