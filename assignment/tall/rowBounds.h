#pragma once

// Lower bounds on a row's reduced costs to the real columns, with a margin
// for every rounding, so that the walk over the padding level can tell
// without reading a row that relaxing it brings no real column to the level
// (the argument is in tallSolver.cpp).

#include <cmath>
#include <cstdint>
#include <limits>

namespace tall {

// 2^-49: four times the largest relative error of one rounding, 2^-51, per
// unit of the magnitudes summed below; the slack covers the roundings of the
// bounds' own arithmetic.
constexpr double boundMargin = 1.7763568394002505e-15;

// For row i of realColumns finite costs with potential u (finite), against
// column potentials v: a number b with
//   b <= rc - 2^-50 * (|c| + |u| + |v_then|)  for every real column,
// where rc = c - u - v is the exact reduced cost, minus the margin for the
// row's part of the later test.  -infinity when a cost or u is not finite.
inline double rowBound(const double* row, int32_t realColumns, double u, const double* v) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  if (!std::isfinite(u)) return -infinity;
  double least = infinity;
  double largest = 0.0;
  for (int32_t k = 0; k < realColumns; ++k) {
    const double c = row[k];
    const double r = (c - u) - v[k];
    least = r < least ? r : least;
    const double magnitude = std::fabs(c);
    largest = magnitude > largest ? magnitude : largest;
  }
  if (!(least > -infinity && least < infinity && largest < infinity)) return -infinity;
  // One step down, so that the bound lies below the exact difference too.
  return std::nextafter(least - boundMargin * (largest + std::fabs(u)), -infinity);
}

}  // namespace tall
