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

// Per row paired with a padding column: its few nearest real columns (the
// least bounds) with their bounds, and one bound for all its other columns.
constexpr int32_t nearCount = 4;
struct RowBounds {
  int32_t nearCount;
  int32_t nearColumn[tall::nearCount];
  double nearBound[tall::nearCount];
  double rest;
};

// For a row of realColumns costs with potential u, against the real
// columns' potentials v: per column a number b with
//   b <= rc - 2^-50 * (|c| + |u|)   (c the row's largest |cost|)
// where rc = c - u - v is the exact reduced cost, which leaves for the later
// test only the margin of the other magnitudes; -infinity when a cost or u
// is not finite.  Kept are the nearCount least and the least of the others.
inline RowBounds rowBounds(const double* row, int32_t realColumns, double u, const double* v) {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  RowBounds b;
  b.nearCount = 0;
  b.rest = infinity;
  double largest = 0.0;
  bool finite = std::isfinite(u);
  for (int32_t k = 0; k < realColumns; ++k) {
    const double magnitude = std::fabs(row[k]);
    largest = magnitude > largest ? magnitude : largest;
    finite = finite && std::isfinite(row[k]) && std::isfinite(v[k]);
  }
  if (!finite) {
    b.rest = -infinity;
    return b;
  }
  const double margin = boundMargin * (largest + std::fabs(u));
  for (int32_t k = 0; k < realColumns; ++k) {
    // One step down, so that the bound lies below the exact difference too.
    double bound = std::nextafter(((row[k] - u) - v[k]) - margin, -infinity);
    int32_t column = k;
    if (b.nearCount < tall::nearCount) {
      b.nearColumn[b.nearCount] = column;
      b.nearBound[b.nearCount] = bound;
      ++b.nearCount;
      continue;
    }
    // Keep the nearCount least; the one pushed out goes to the rest.
    int32_t worst = 0;
    for (int32_t e = 1; e < b.nearCount; ++e)
      if (b.nearBound[e] > b.nearBound[worst]) worst = e;
    if (bound < b.nearBound[worst]) {
      const double out = b.nearBound[worst];
      b.nearBound[worst] = bound;
      b.nearColumn[worst] = column;
      bound = out;
    }
    b.rest = bound < b.rest ? bound : b.rest;
  }
  return b;
}

}  // namespace tall
