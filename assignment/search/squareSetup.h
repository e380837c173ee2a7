#pragma once

// The set-up of the square interface, row by row over the caller's rows:
// the row minima, the column minima, the greedy start, and whether every
// cost is a small whole number (for the tie levels).

#include <cstdint>
#include <vector>

#include "setupPasses.h"

namespace setup {

using CostMatrix = std::vector<std::vector<double>>;

// The row minima, then the column minima: every column sees its rows in
// ascending order, one row at a time.
template <int L>
COPY_INLINE void squarePotentials(const CostMatrix& cost, int32_t n, double* rowPotential, double* columnPotential) {
  for (int32_t i = 0; i < n; ++i) rowPotential[i] = rowMinimum<L>(cost[i].data(), n);
  const double* row0 = cost[0].data();
  for (int32_t j = 0; j < n; ++j) columnPotential[j] = row0[j] - rowPotential[0];
  for (int32_t i = 1; i < n; ++i) lowerColumnMinima<L>(cost[i].data(), rowPotential[i], columnPotential, n);
}

// The greedy start: each row takes the lowest-numbered free column whose
// reduced cost is tight; a row without one stays unpaired.  Returns the
// number of pairs.
template <int L>
COPY_INLINE int32_t squareGreedyStart(const CostMatrix& cost, int32_t n, const double* rowPotential,
                                      const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {
  int32_t pairedCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j = firstTightFreeColumn<L>(cost[i].data(), rowPotential[i], columnPotential, columnMate, n);
    if (j == -1) continue;
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  }
  return pairedCount;
}

template <int L>
COPY_INLINE bool squareWholeNumbers(const CostMatrix& cost, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!allSmallWholeNumbers<L>(cost[i].data(), n)) return false;
  return true;
}

}  // namespace setup
