// The pieces of CrackResponses (responses.h) that its scalar pass and its
// vector kernel share, and the vector kernel: four pixels a step inside the
// outermost rows and columns, with no clamping there; those rows and
// columns, and the few pixels left over at a row's end, go through the
// scalar pixel. Equal to the scalar pass bit for bit.
#ifndef BOUNDARY_RESPONSES_KERNELS_H
#define BOUNDARY_RESPONSES_KERNELS_H

#include <cstdint>
#include <vector>

#include "plane_rows.h"
#include "responses.h"

namespace boundary {

// The share of a pixel's fine gradient that is boundary, 0 ... 1.
float BoundaryShare(float magnitude, float strength);

struct CrackScale {
  float unit;  // from the 1-2-1 weighted difference to step contrast
  float s2;    // the square of the response scale
};
CrackScale CrackScaleOf(double fineSigma, double scale);

// The crack differences of pixel (x, y) on the fine-smoothed planes, the
// largest over them: across its top crack (a) and its left crack (b), each
// weighted 1-2-1 along the crack's neighbours; 0 on the first row or column.
void CrackDifferences(const std::vector<FloatPlane>& fineSmoothed, int32_t x, int32_t y, float& a, float& b);

// The responses A and B of a pixel from its crack differences a and b.
void CrackBytes(float a, float b, float share, const CrackScale& scale, uint8_t& outA, uint8_t& outB);

// The responses A and B of pixel (x, y), whose neighbourhood share is `share`.
void CrackPixel(const std::vector<FloatPlane>& fineSmoothed, int32_t x, int32_t y, float share, const CrackScale& scale,
                uint8_t& outA, uint8_t& outB);

#ifdef __SSE2__
// CrackDifferences of every pixel of row y into a[0 ... width) and
// b[0 ... width), equal to it bit for bit. `rows` has a pointer per plane.
void CrackDifferenceRowSse2(const std::vector<FloatPlane>& fineSmoothed, PlaneRows& rows, int32_t y, float* a,
                            float* b);

// CrackResponses, and with a depth above 0 PeakAcrossCracks on its
// output (crack_peaks.h), in one pass over the rows: the crack differences
// of each row are taken once for both.
ResponsePlanes CrackResponsesSse2(const std::vector<FloatPlane>& fineSmoothed, double fineSigma, const Gradient& fine,
                                  const FloatPlane& strength, double scale, const FloatPlane* gain = nullptr,
                                  double peakDepth = 0, int32_t peakReach = 0);
#endif

}  // namespace boundary

#endif
