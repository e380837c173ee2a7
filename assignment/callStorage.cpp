#include "callStorage.h"

#include <cstdint>
#include <limits>

#include "rectangular.h"
#include "search/tallSolver/finiteSearches.h"
#include "search/tallSolver/tallSolver.h"

// What one call holds at its peak, while the searches run (see
// rectangular.cpp): the potentials, the two index arrays and the three search
// arrays, n = max(rows, columns) entries each (three of doubles, four of
// 32-bit integers, with the solver's predecessor and settled); the searches'
// own storage, at most an eighth of the matrix's bytes (counts of settled
// columns per eight; for tall matrices the groups of padding columns, their
// block summaries and per-row least reduced costs; for whole numbers the tie
// records, for other costs the settled columns' path costs; search/arena.h);
// the costs copied into rows, the matrix's size (below 4 MiB the copy is made
// in the assignment matrix, and the tall solver's exact searches and those of
// one real column make none, but counting it keeps the figure simple and
// above what is held; a row-major cost is read by rows where it lies, with
// no copy); and the assignment matrix.
// Padding is never stored.  Before the searches the call holds less: the
// set-up keeps its per-tile bounds in the assignment matrix and, beside the
// potentials and the index arrays, two doubles and an integer per 64 rows
// and, for a wide matrix, a list of at most rows + cells / 16 cells of 8
// bytes (search/nearCells.h; below the copy into rows counted here),
// released before the search arrays are obtained.  A tall matrix adds the
// tall solver's storage (search/tallSolver/finiteSearches.h, and
// search/tallSolver/tallSolver.h where its grouped searches may come in).
double callStorageBytes(uint64_t rows, uint64_t columns, CostOrder order) {
  if (rows == 0 || columns == 0) return 0.0;
  const double n = static_cast<double>(rows >= columns ? rows : columns);
  const double cells = static_cast<double>(rows) * static_cast<double>(columns);
  const double perColumn = n * (3.0 * sizeof(double) + 4.0 * sizeof(int32_t));
  const double searchStorage = cells * sizeof(double) / 8.0;
  const double copyIntoRows = order == CostOrder::rowMajor ? 0.0 : cells * sizeof(double);
  const double result = cells * sizeof(double);
  // A matrix that calls give the tall solver: its own storage too.
  constexpr uint64_t most = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  const bool tall = rows <= most && columns <= most && rows > columns;
  const bool grouped = tall && tallSolverMayGroup(static_cast<int32_t>(rows), static_cast<int32_t>(columns));
  // The tall solver's first searches keep a list of up to a padding column
  // per row and a few numbers per real column; the grouped searches, where
  // they may come in, their own storage.
  const double tallStorage =
      (tall ? finiteTallStorageBytes(static_cast<double>(rows), static_cast<double>(columns)) : 0.0) +
      (grouped ? tallStorageBytes(static_cast<double>(rows), static_cast<double>(columns)) : 0.0);
  return perColumn + searchStorage + copyIntoRows + result + tallStorage;
}
