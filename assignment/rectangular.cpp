#include "rectangular.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

#include "search.h"
#include "solverInstructionSet.h"
#include "startPasses.h"
#include "startTiles.h"
#include "tall/exactSearches.h"
#include "tall/finiteSearches.h"
#include "tall/singleColumnSearches.h"
#include "tall/tallSolver.h"
#include "workingBlock.h"

// The method on the square matrix padded with paddingCost, without the
// square.  Its padding is never stored: a padding row (when rows < columns)
// or a padding column (when rows > columns) costs paddingCost in every cell,
// and the passes use that value where the method reads such a cell.
//
//  1. Potentials and the greedy start read the host's column-major block in
//     place, column after column (each column is contiguous):
//     - row minima: every row sees its entries in ascending column order;
//       a padding row's minimum is paddingCost, and a row of a tall matrix
//       meets paddingCost after its real entries, which one comparison
//       covers since all those entries are equal;
//     - column minima: each column's reduced entries in ascending row order;
//       after the real rows, a wide matrix's padding rows all give
//       paddingCost - paddingCost = +0.0, and the padding columns of a tall
//       matrix all have the same minimum, found once;
//     - the greedy start column by column (below).
//     With more than one tile of 64 rows, the pass of the row minima keeps
//     two lower bounds per tile of each column, and the column minima and
//     the greedy start then read only the tiles that can matter
//     (startTiles.h); the bounds are kept in the assignment matrix and
//     cleared before anything more is obtained.
//  2. Only when the greedy start leaves a row unpaired are the search arrays
//     obtained and the real costs copied into rows (the searches relax along
//     rows): for a matrix of at least 4 MiB into a block of their own
//     (workingBlock.h: not zeroed, since the copy writes all of it, and on
//     huge pages where the system offers them), for a smaller one into the
//     assignment matrix, which has just their size and is not needed until
//     the report.  A call whose greedy start pairs every row reads the block
//     once from memory (and what of it the second look needs) and obtains
//     only the potentials and the two index arrays.
//  3. The searches of search.cpp, on the copy with its padding implicit;
//     then a small assignment matrix is cleared again.  A tall matrix takes
//     the tall solver (tall/) first, below in solveAndReport: its exact
//     searches (small whole numbers) and those of one real column read the
//     block in place without a copy.
//  4. The report reads the block in place and writes the pairs' 1.0 into the
//     assignment matrix.  A large one is written nowhere else but in the
//     set-up's bounds, cleared at once: a caller's zeros are often pages the
//     system has not handed out yet, which cost nothing until touched.
//
// The greedy start column by column.  The method pairs row after row, each
// row taking the lowest-numbered free column whose reduced cost is tight.
// Taking column after column instead, each the lowest-numbered free row
// tight with it, makes the same pairs: suppose it does for all columns before
// j.  If the method gives column j to row r, every column before j tight with
// r was taken by a row before r, so r is free here when j comes; every row
// i < r tight with j found j still free at its turn (r takes it later) and so
// took a column before j, which here too it holds already.  So column j goes
// to r.  If the method gives j to no row, every row tight with j took a
// column before j, and j stays free here too.  All padding rows are alike, so
// a column that finds no real row takes the next padding row when it is tight
// with padding rows at all; all padding columns are alike, so they take the
// free rows tight with them in ascending order, one each.
//
// Storage, in this order: rowPotential, columnPotential, rowMate, columnMate
// (n = max(rows, columns) entries each); with more than one tile of rows,
// two doubles and an integer per tile (released before anything else is
// obtained); then, only when a search runs,
// pathCost, predecessor and settled (n each), the searches' own storage
// (at most an eighth of the matrix; search.h), and, for a matrix of at least
// 4 MiB, the copy into rows (the matrix's size).  A tall matrix obtains, in
// place of these, the tall solver's own storage (a few entries per real
// column, room for a padding column per row in a list and a byte per row),
// and the arrays above and the grouped searches' storage only when its
// first searches stop.  All of it is released on return, normal or by
// exception.  No request comes while the set-up's bounds are in the
// assignment matrix; every request comes before the copy into rows, or,
// when it comes after, clears a copy in the assignment matrix away before a
// failure goes on, so a failed one leaves both outputs as the caller made
// them.  When the pairs are reported as index lists there is no assignment
// matrix: the tiles' bounds then get storage of their own, released before
// anything else is obtained, and the copy into rows always has a block of
// its own.

namespace {

using startpasses::tightTolerance;

// When the tall solver's searches of finite costs stop, its grouped searches
// take the state of a matrix with at most this many real columns, and the
// general searches that of a wider one.  Measured in one process (uniform
// costs): with 4 to 32 real columns the grouped searches, handing the state
// back, are 3 to 10 times faster than the general searches; with 50 to 200
// the general searches are 1.3 to 15 times faster.
constexpr int32_t groupedColumnsMost = 32;

// The tall solver's searches of finite costs take matrices of costs that are
// not all small whole numbers with at most this many real columns; wider
// ones go to the general searches, which are faster there (measured in one
// process on uniform costs: 3000 x 100 and 2000 x 200 about 1.5 to 2 times,
// 5000 x 500 about 4 times, where each search selects most real columns at
// the padding level, as the method must when the level's ties may round).
constexpr int32_t finiteColumnsMost = 64;

// Steps 2, 3 and 5 on the block; returns the number of pairs made.  With
// more than one tile of rows, the columns' second look reads only the tiles
// that can matter (startTiles.h), whose least costs are kept in tileStorage
// (columns x tiles doubles), which the caller clears afterwards.
template <int L>
SOLVER_INLINE int32_t startFromBlock(const double* cost, int32_t rows, int32_t columns, int32_t n,
                                     double* rowPotential, double* columnPotential, int32_t* rowMate,
                                     int32_t* columnMate, double* tileStorage) {
  using namespace startpasses;
  using namespace starttiles;
  const bool byTiles = rows > tileRows;
  const int32_t tiles = tileCount(rows);
  std::vector<double> greatestPotential;
  std::vector<double> bounds;
  std::vector<int32_t> freeRows;
  if (byTiles) {
    greatestPotential.resize(static_cast<std::size_t>(tiles));
    bounds.resize(static_cast<std::size_t>(tiles));
    freeRows.resize(static_cast<std::size_t>(tiles));
    for (int32_t t = 0; t < tiles; ++t) freeRows[static_cast<std::size_t>(t)] = std::min(tileRows, rows - t * tileRows);
    rowMinimaAndTileLeast<L>(cost, rows, columns, rowPotential, tileStorage);
  } else {
    rowMinimaOfBlock<L>(cost, rows, columns, rowPotential);
  }
  if (rows < n) {
    for (int32_t i = rows; i < n; ++i) rowPotential[i] = paddingCost;
  } else if (columns < n) {
    for (int32_t i = 0; i < rows; ++i)
      if (rowPotential[i] > paddingCost) rowPotential[i] = paddingCost;
  }

  int32_t pairedCount = 0;
  auto pair = [&](int32_t i, int32_t j) {
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  };

  if (byTiles) greatestTilePotentials(rowPotential, rows, greatestPotential.data());

  int32_t nextPaddingRow = rows;
  const double* column = cost;
  for (int32_t j = 0; j < columns; ++j, column += rows) {
    double v;
    if (byTiles) {
      boundsOfColumn(tileStorage + 2 * static_cast<int64_t>(j) * tiles, greatestPotential.data(), tiles,
                     bounds.data());
      if (j + 1 < columns)
        prefetchLowestTile(column + rows, tileStorage + 2 * static_cast<int64_t>(j + 1) * tiles,
                           greatestPotential.data(), rows, tiles);
      v = columnMinimumByTiles<L>(column, rowPotential, rows, bounds.data());
    } else {
      v = columnMinimum<L, false>(column, rowPotential, rows);
    }
    if (rows < n) {
      const double t = paddingCost - paddingCost;
      if (v > t) v = t;
    }
    columnPotential[j] = v;
    int32_t i;
    if (byTiles) {
      i = firstTightFreeRowByTiles<L>(column, rowPotential, v, rowMate, rows, bounds.data(), freeRows.data());
      if (i != -1) --freeRows[static_cast<std::size_t>(i / tileRows)];
    } else {
      // While the column is looked at again from the cache, the next one's
      // first lines are asked for, so that memory does not wait meanwhile.
      if (j + 1 < columns)
        for (int32_t ahead = 0; ahead < rows && ahead < 512; ahead += 8) __builtin_prefetch(column + rows + ahead);
      i = firstTightFreeRow<L, false>(column, rowPotential, v, rowMate, 0, rows);
    }
    if (i == -1 && nextPaddingRow < n &&
        tightTolerance > std::fabs((paddingCost - rowPotential[nextPaddingRow]) - v))
      i = nextPaddingRow++;
    if (i != -1) pair(i, j);
  }

  if (columns < n) {
    const double v = columnMinimum<L, true>(nullptr, rowPotential, rows);
    for (int32_t j = columns; j < n; ++j) columnPotential[j] = v;
    int32_t from = 0;
    for (int32_t j = columns; j < n; ++j) {
      const int32_t i = firstTightFreeRow<L, true>(nullptr, rowPotential, v, rowMate, from, rows);
      if (i == -1) break;
      pair(i, j);
      from = i + 1;
    }
  }
  return pairedCount;
}

#define BLOCK_VARIANT(suffix, lanes, target)                                                                   \
  target int32_t startFromBlock##suffix(const double* cost, int32_t rows, int32_t columns, int32_t n,          \
                                        double* rowPotential, double* columnPotential, int32_t* rowMate,       \
                                        int32_t* columnMate, double* tileStorage) {                           \
    return startFromBlock<lanes>(cost, rows, columns, n, rowPotential, columnPotential, rowMate, columnMate,  \
                                 tileStorage);                                                                \
  }                                                                                                            \
  target bool copyBlockToRows##suffix(const double* cost, int32_t rows, int32_t columns, double* rowMajor) {   \
    return startpasses::copyBlockToRows<lanes>(cost, rows, columns, rowMajor);                                 \
  }

#if SOLVER_DISPATCH
BLOCK_VARIANT(Avx512, 8, SOLVER_TARGET_AVX512)
BLOCK_VARIANT(Avx2, 4, SOLVER_TARGET_AVX2)
BLOCK_VARIANT(EightLanesAvx2, 8, SOLVER_TARGET_AVX2)
#endif
#define SOLVER_TARGET_PLAIN
BLOCK_VARIANT(Plain, 1, SOLVER_TARGET_PLAIN)

int32_t startFromBlockWith(SolverInstructionSet isa, const double* cost, int32_t rows, int32_t columns, int32_t n,
                           double* rowPotential, double* columnPotential, int32_t* rowMate, int32_t* columnMate,
                           double* tileStorage) {
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      return startFromBlockAvx512(cost, rows, columns, n, rowPotential, columnPotential, rowMate, columnMate, tileStorage);
    case SolverInstructionSet::avx2:
      return startFromBlockAvx2(cost, rows, columns, n, rowPotential, columnPotential, rowMate, columnMate, tileStorage);
    case SolverInstructionSet::avx512LanesOnAvx2:
      return startFromBlockEightLanesAvx2(cost, rows, columns, n, rowPotential, columnPotential, rowMate,
                                          columnMate, tileStorage);
#endif
    default:
      return startFromBlockPlain(cost, rows, columns, n, rowPotential, columnPotential, rowMate, columnMate,
                                 tileStorage);
  }
}

bool copyBlockToRowsWith(SolverInstructionSet isa, const double* cost, int32_t rows, int32_t columns,
                         double* rowMajor) {
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      return copyBlockToRowsAvx512(cost, rows, columns, rowMajor);
    case SolverInstructionSet::avx2:
      return copyBlockToRowsAvx2(cost, rows, columns, rowMajor);
    case SolverInstructionSet::avx512LanesOnAvx2:
      return copyBlockToRowsEightLanesAvx2(cost, rows, columns, rowMajor);
#endif
    default:
      return copyBlockToRowsPlain(cost, rows, columns, rowMajor);
  }
}

// Where solveAndReport puts the reported pairs: into the caller's
// zero-filled 0/1 matrix, which is also the set-up's and (when small) the
// searches' scratch, or, with no matrix, as two index lists, the scratch then
// obtained here for as long as it is needed (the tiles' bounds only during
// the set-up, the copy into rows only when a search runs).
struct PairsOut {
  double* assignmentMatrix;
  int32_t* pairRows;
  int32_t* pairColumns;
  int32_t* pairCount;
};

void solveAndReport(SolverInstructionSet isa, TallPath path, const double* cost, int32_t rows, int32_t columns,
                    const PairsOut& out, double* totalCost, TallCounters* counters,
                    int32_t tallGroupLimit, const StopRequest& stop) {
  if (rows <= 0 || columns <= 0) return;
  const int32_t n = rows >= columns ? rows : columns;
  const std::size_t size = static_cast<std::size_t>(n);
  double* const assignmentMatrix = out.assignmentMatrix;

  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  std::vector<int32_t> rowMate(size, -1);
  std::vector<int32_t> columnMate(size, -1);
  // The tiles' least costs are kept in the assignment matrix, which holds
  // them (columns x tiles <= rows x columns) and is not needed until the
  // report; they are cleared before anything else is obtained.  Without a
  // matrix they get storage of their own, every entry written before it is
  // read, released before anything else is obtained.
  const std::size_t tileEntries =
      rows > starttiles::tileRows
          ? 2 * static_cast<std::size_t>(columns) * static_cast<std::size_t>(starttiles::tileCount(rows))
          : 0;
  std::unique_ptr<double[]> ownTileStorage;
  if (assignmentMatrix == nullptr && tileEntries > 0) ownTileStorage.reset(new double[tileEntries]);
  const int32_t pairedCount =
      startFromBlockWith(isa, cost, rows, columns, n, rowPotential.data(), columnPotential.data(), rowMate.data(),
                         columnMate.data(), assignmentMatrix != nullptr ? assignmentMatrix : ownTileStorage.get());
  if (assignmentMatrix != nullptr)
    std::fill(assignmentMatrix, assignmentMatrix + tileEntries, 0.0);
  else
    ownTileStorage.reset();

  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  // Tall matrices take the tall solver.  Small whole numbers: its exact
  // searches, which read the block in place and need only a few entries per
  // real column (no copy, and the assignment matrix keeps its zeros).  Other
  // costs: its searches of finite costs while they can (one real column has
  // its own, in place; more read the copy into rows), then its grouped
  // searches (for fewer real columns), which give the state back when every
  // padding column has one potential again, and the general searches take
  // what is left.
  const bool tallPath = pairedCount < n && rows > columns && (path == TallPath::automatic || path == TallPath::tallSolver);
  const bool exactTall = tallPath && allSmallWholeNumbersWith(isa, cost, static_cast<int64_t>(cells));
  const ExactTallProblem inPlace{cost,           rows,          columns,          rowPotential.data(),
                                 columnPotential.data(), rowMate.data(), columnMate.data()};
  int32_t paired = pairedCount;
  if (exactTall) {
    ExactTallStorage storage = obtainExactTallStorage(columns);
    paired = solveTallExact(isa, inPlace, pairedCount, storage, counters, stop);
  } else if (pairedCount < n) {
    SingleColumnStorage singleStorage;
    if (tallPath && columns == 1) {
      singleStorage = obtainSingleColumnStorage(rows);
      paired = solveSingleColumn(inPlace, pairedCount, singleStorage, counters, stop);
    }
    if (paired < n) {
      // What the searches use is obtained before the copy into rows, so that
      // a failure leaves the outputs as the caller made them; for a tall
      // matrix, what only the searches after the tall solver's first ones use
      // is obtained after them, and the copy is cleared away before such a
      // failure goes on.  The general searches' own storage is obtained for
      // the layout of whole numbers or of other costs, whichever takes more;
      // untouched, it costs no memory.
      const bool grouped = rows > columns && ((tallPath && tallSolverMayGroup(rows, columns)) ||
                                              path == TallPath::groupedSearches ||
                                              (path == TallPath::automatic && tallSolverTakes(rows, columns)));
      std::vector<double> pathCost;
      std::vector<int32_t> predecessor;
      std::vector<int32_t> settled;
      SearchScratch scratch(nullptr, [](void*) {});
      TallStorage tallStorage;
      auto obtainTheRest = [&]() {
        pathCost.assign(size, 0.0);
        predecessor.assign(size, 0);
        settled.assign(size, 0);
        scratch = obtainSearchScratch(
            std::max(searchScratchBytes(rows, columns, n, true), searchScratchBytes(rows, columns, n, false)));
        if (grouped) tallStorage = obtainTallStorage(rows, columns);
      };
      const bool finite = tallPath && columns > 1 && columns <= finiteColumnsMost;
      FiniteTallStorage finiteStorage = finite ? obtainFiniteTallStorage(rows, columns) : FiniteTallStorage{};
      if (!tallPath) obtainTheRest();
      // The costs copied into rows.  A matrix of at least hugePagesFromBytes
      // has them in a block of its own, on huge pages where the system offers
      // them, and the assignment matrix keeps the caller's zeros: a large one
      // is often made of pages the system has not handed out yet, which the
      // copy would fault in one by one and the call would have to clear again.
      // A smaller matrix takes the copy itself, in the cache, and is cleared
      // again before the pairs are written: a block of its own would cost more
      // (the allocator tends to give freed blocks of this size back to the
      // system, and the next call faults their pages in again).
      // Without a matrix the copy always has a block of its own, every entry
      // written before it is read.
      const bool copyOfItsOwn = assignmentMatrix == nullptr || cells * sizeof(double) >= hugePagesFromBytes;
      const WorkingBlock copy =
          copyOfItsOwn ? obtainWorkingBlock(cells * sizeof(double)) : WorkingBlock(nullptr, nullptr);
      double* rowMajor = copyOfItsOwn ? static_cast<double*>(copy.get()) : assignmentMatrix;
      const bool wholeNumbers = copyBlockToRowsWith(isa, cost, rows, columns, rowMajor);
      TallProblem problem{rowMajor,         rows,           columns,
                          rowPotential.data(), columnPotential.data(), rowMate.data(),
                          columnMate.data(),   tallGroupLimit > 0 ? tallGroupLimit : tallGroupCapacity};
      auto tallSearches = [&](int32_t from) {
        return columns == 1 ? solveSingleColumn(inPlace, from, singleStorage, counters, stop)
                            : solveTallFinite(isa, problem, from, finiteStorage, counters, stop);
      };
      if (finite) paired = tallSearches(pairedCount);
      if (paired < n) {
        if (tallPath) {
          try {
            obtainTheRest();
          } catch (...) {
            if (!copyOfItsOwn) std::fill(assignmentMatrix, assignmentMatrix + cells, 0.0);
            throw;
          }
        }
        CostRows costRows{nullptr, rowMajor, rows, columns, n};
        const SolverArrays arrays{rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data(),
                                  pathCost.data(),     predecessor.data(),     settled.data()};
        if (grouped) {
          // Back and forth while the tall solver's first searches make
          // progress each time they get the state back.
          problem.returnAtOneGroup = tallPath;
          for (;;) {
            paired = solveTall(problem, paired, tallStorage, counters, stop);
            if (paired == n || !problem.returnAtOneGroup || tallStorage.handedOver) break;
            const int32_t back = paired;
            paired = tallSearches(back);
            if (paired == n) break;
            if (paired == back) problem.returnAtOneGroup = false;
          }
          costRows.paddingColumnShortcuts = false;
        }
        if (paired < n)
          searchAll(costRows, arrays, paired, wholeNumbers, static_cast<uint64_t*>(scratch.get()), isa, stop);
      }
      if (!copyOfItsOwn) std::fill(assignmentMatrix, assignmentMatrix + cells, 0.0);
    }
  }

  // Padding rows (rows..n-1) are never visited, and the test on j keeps the
  // padding columns out, so the comparison with paddingCost only meets input
  // elements.  Element (i, j) lies at i + j * rows, below 2^31.
  *totalCost = 0.0;
  int32_t reported = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t j = rowMate[static_cast<std::size_t>(i)];
    if (j >= columns) continue;
    const int32_t position = i + j * rows;
    const double pairCost = cost[position];
    if (pairCost == paddingCost) continue;
    if (assignmentMatrix != nullptr) {
      assignmentMatrix[position] = 1.0;
    } else {
      out.pairRows[reported] = i;
      out.pairColumns[reported] = j;
    }
    ++reported;
    *totalCost += pairCost;
  }
  if (out.pairCount != nullptr) *out.pairCount = reported;
}

}  // namespace

void assignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                       double* totalCost, const StopRequest& stop) {
  solveAndReport(bestSolverInstructionSet(), TallPath::automatic, cost, rows, columns,
                 {assignmentMatrix, nullptr, nullptr, nullptr}, totalCost, nullptr, 0, stop);
}

void assignRectangularPairs(const double* cost, int32_t rows, int32_t columns, int32_t* pairRows,
                            int32_t* pairColumns, int32_t* pairCount, double* totalCost, const StopRequest& stop) {
  solveAndReport(bestSolverInstructionSet(), TallPath::automatic, cost, rows, columns,
                 {nullptr, pairRows, pairColumns, pairCount}, totalCost, nullptr, 0, stop);
}

void assignRectangularUsing(SolverInstructionSet isa, const double* cost, int32_t rows, int32_t columns,
                            double* assignmentMatrix, double* totalCost, const StopRequest& stop) {
  if (!solverInstructionSetRuns(isa))
    throw std::invalid_argument("assignRectangular: this processor lacks that instruction set");
  solveAndReport(isa, TallPath::automatic, cost, rows, columns, {assignmentMatrix, nullptr, nullptr, nullptr},
                 totalCost, nullptr, 0, stop);
}

void assignRectangularPairsUsing(SolverInstructionSet isa, const double* cost, int32_t rows, int32_t columns,
                                 int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* totalCost,
                                 const StopRequest& stop) {
  if (!solverInstructionSetRuns(isa))
    throw std::invalid_argument("assignRectangularPairs: this processor lacks that instruction set");
  solveAndReport(isa, TallPath::automatic, cost, rows, columns, {nullptr, pairRows, pairColumns, pairCount},
                 totalCost, nullptr, 0, stop);
}

// The tall solver's jumps make a search's walk over the padding level cost
// about the logarithm of the padding columns it passes, where the general
// searches step through them 64 at a time; but its Dijkstra steps over the
// real columns are plain scalar passes, where the general searches run in
// lanes with their own bounds.  Measured in one process, calls interleaved:
// with one real column the tall solver is 3 to 9 times faster (500 to 10^5
// rows); with two to four it is from 0.9 to 4 times slower below 40000
// rows, and with 50 or more 3 to 10 times slower.  So it takes the matrices
// with one real column.
bool tallSolverTakes(int32_t rows, int32_t columns) { return columns == 1 && rows > 1; }

bool tallSolverMayGroup(int32_t rows, int32_t columns) { return rows > columns && columns <= groupedColumnsMost; }

void assignRectangularWithTallPath(SolverInstructionSet isa, TallPath path, const double* cost, int32_t rows,
                                   int32_t columns, double* assignmentMatrix, double* totalCost,
                                   TallCounters* counters, int32_t tallGroupLimit) {
  if (!solverInstructionSetRuns(isa))
    throw std::invalid_argument("assignRectangular: this processor lacks that instruction set");
  solveAndReport(isa, path, cost, rows, columns, {assignmentMatrix, nullptr, nullptr, nullptr}, totalCost,
                 counters, tallGroupLimit, StopRequest{});
}
