#pragma once

// The set-up on a row-major block (a C-ordered array handed on as it lies,
// row i at cost + i * columns): the row minima, the column minima and the
// greedy start of the method on the square padded with paddingCost, read in
// place, row after row, as the method itself walks them.
//  - row minima and column minima in one pass: row i's potential is the
//    scan of its entries in ascending column order (for a tall matrix then
//    paddingCost, which one comparison covers since the padding entries are
//    all equal); the column minima take rows in ascending order, each
//    entry less the potential of its row, and that potential is final as
//    soon as its row is done, so row i lowers them right after its own
//    minimum, from the cache.  Each column sees the same operations in the
//    same order as in the method's pass after all row minima.  A wide
//    matrix's padding rows then all give paddingCost - paddingCost = +0.0,
//    and the padding columns of a tall matrix all have the same minimum,
//    found once;
//  - the greedy start row by row, as the method makes it: each row takes the
//    lowest-numbered free column whose reduced cost is tight.  For a tall
//    matrix, a row with no such real column meets the padding columns,
//    which are all alike and taken only here, in ascending order: the lowest
//    free one is the next not yet taken, and it is tight exactly when every
//    padding column is.  A wide matrix's padding rows are all alike and come
//    after every real row: each takes the lowest free column tight with a
//    padding row, so one walk over the columns serves them all.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "paddingCost.h"
#include "setupPasses.h"

namespace setup {

// A row's minimum as the method's scan leaves it.  firstMinimum does the
// scan in lanes; a row shorter than one block of lanes gives them nothing to
// do but their reduction, and takes the scan itself: "x < u ? x : u" is
// "if (u > x) u = x" (both false when either is NaN, and a zero does not
// displace an equal zero of the other sign), without a branch.
template <int L>
COPY_INLINE double rowLeast(const double* row, int32_t columns) {
  if (columns >= L) return rowMinimum<L>(row, columns);
  double u = row[0];
  for (int32_t k = 1; k < columns; ++k) u = row[k] < u ? row[k] : u;
  return u;
}

// The column minima lowered by one row, as lowerColumnMinima does; a row
// shorter than one block of lanes takes "t < v ? t : v" for
// "if (v > t) v = t", the same without a branch.
template <int L>
COPY_INLINE void lowerColumnLeast(const double* row, double u, double* columnPotential, int32_t columns) {
  if (columns >= L) return lowerColumnMinima<L>(row, u, columnPotential, columns);
  for (int32_t j = 0; j < columns; ++j) {
    const double t = row[j] - u;
    columnPotential[j] = t < columnPotential[j] ? t : columnPotential[j];
  }
}

// Returns the number of pairs the greedy start made.  rowPotential and
// rowMate hold n entries, columnPotential and columnMate n.
template <int L>
COPY_INLINE int32_t setUpRows(const double* cost, int32_t rows, int32_t columns, int32_t n, double* rowPotential,
                              double* columnPotential, int32_t* rowMate, int32_t* columnMate) {
  for (int32_t i = 0; i < rows; ++i) {
    const double* row = cost + static_cast<std::ptrdiff_t>(i) * columns;
    double u = rowLeast<L>(row, columns);
    if (columns < n && u > paddingCost) u = paddingCost;
    rowPotential[i] = u;
    if (i == 0) {
      for (int32_t j = 0; j < columns; ++j) columnPotential[j] = row[j] - u;
    } else {
      lowerColumnLeast<L>(row, u, columnPotential, columns);
    }
  }
  for (int32_t i = rows; i < n; ++i) rowPotential[i] = paddingCost;
  if (rows < n) {
    const double t = paddingCost - paddingCost;
    for (int32_t j = 0; j < columns; ++j)
      if (columnPotential[j] > t) columnPotential[j] = t;
  }
  double paddingPotential = 0.0;
  if (columns < n) {
    paddingPotential = columnMinimum<L, true>(nullptr, rowPotential, rows);
    for (int32_t j = columns; j < n; ++j) columnPotential[j] = paddingPotential;
  }

  int32_t pairedCount = 0;
  auto pair = [&](int32_t i, int32_t j) COPY_LAMBDA {
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  };
  // Once every real column is paired, which on a tall matrix comes early,
  // no row finds a free one among them.
  int32_t nextPaddingColumn = columns;
  int32_t freeColumns = columns;
  for (int32_t i = 0; i < rows; ++i) {
    const double* row = cost + static_cast<std::ptrdiff_t>(i) * columns;
    const double u = rowPotential[i];
    int32_t j = freeColumns > 0 ? firstTightFreeColumn<L>(row, u, columnPotential, columnMate, columns) : -1;
    if (j != -1)
      --freeColumns;
    else if (nextPaddingColumn < n && tightTolerance > std::fabs((paddingCost - u) - paddingPotential))
      j = nextPaddingColumn++;
    if (j != -1) pair(i, j);
  }
  int32_t j = 0;
  for (int32_t i = rows; i < n; ++i) {
    while (j < columns && !(columnMate[j] == -1 &&
                            tightTolerance > std::fabs((paddingCost - rowPotential[i]) - columnPotential[j])))
      ++j;
    if (j == columns) break;
    pair(i, j++);
  }
  return pairedCount;
}

}  // namespace setup
