#include "computeDistances.h"

#include <cmath>

namespace {

// Measure of a row that has no partner in the other trajectory.
constexpr double unmatchedDistance = 1e9;
constexpr double unmatchedOverlap = 0.0;

// One side of the overlap of two boxes along an axis, clipped at +0.0.  The
// own box's edge is kept on a tie and on any comparison with a NaN.
double clippedOverlap(double ownLow, double ownHigh, double partnerLow, double partnerHigh) {
  const double high = partnerHigh < ownHigh ? partnerHigh : ownHigh;
  const double low = partnerLow > ownLow ? partnerLow : ownLow;
  const double overlap = high - low;
  return overlap > 0.0 ? overlap : 0.0;  // negative, -0.0 and NaN all become +0.0
}

void worldDistances(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                    double* measures) {
  const double* x1 = first + 6 * m;
  const double* y1 = first + 7 * m;
  const double* x2 = second + 6 * n;
  const double* y2 = second + 7 * n;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = correspondence[i];
    if (k == -1) {
      measures[i] = unmatchedDistance;
      continue;
    }
    const double d7 = x1[i] - x2[k];
    const double d8 = y1[i] - y2[k];
    measures[i] = std::sqrt(d7 * d7 + d8 * d8);
  }
}

void boxOverlaps(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                 double* measures) {
  const double* left1 = first + 2 * m;
  const double* top1 = first + 3 * m;
  const double* width1 = first + 4 * m;
  const double* height1 = first + 5 * m;
  const double* left2 = second + 2 * n;
  const double* top2 = second + 3 * n;
  const double* width2 = second + 4 * n;
  const double* height2 = second + 5 * n;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t k = correspondence[i];
    if (k == -1) {
      measures[i] = unmatchedOverlap;
      continue;
    }
    const double ownLeft = left1[i];
    const double ownTop = top1[i];
    const double ownRight = ownLeft + width1[i];
    const double ownBottom = ownTop + height1[i];
    const double partnerLeft = left2[k];
    const double partnerTop = top2[k];
    const double partnerRight = partnerLeft + width2[k];
    const double partnerBottom = partnerTop + height2[k];

    const double overlapWidth = clippedOverlap(ownLeft, ownRight, partnerLeft, partnerRight);
    const double overlapHeight = clippedOverlap(ownTop, ownBottom, partnerTop, partnerBottom);
    const double intersection = overlapHeight * overlapWidth;
    const double areas = width1[i] * height1[i] + width2[k] * height2[k];
    const double unionArea = areas - intersection;
    measures[i] = intersection / unionArea;  // 0/0 = NaN for two boxes of zero area
  }
}

}  // namespace

void computeDistances(const double* first, const double* second, int32_t m, int32_t n, const int32_t* correspondence,
                      bool worldCoordinates, double* measures) {
  if (m <= 0) return;  // no rows to measure (and no column positions to form)
  if (worldCoordinates)
    worldDistances(first, second, m, n, correspondence, measures);
  else
    boxOverlaps(first, second, m, n, correspondence, measures);
}
