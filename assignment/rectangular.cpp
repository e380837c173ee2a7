#include "rectangular.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "search/blockSetup.h"
#include "search/copyEntries.h"
#include "search/shortcutState.h"
#include "search/tallSolver/exactSearches.h"
#include "search/tallSolver/finiteSearches.h"
#include "search/tallSolver/singleColumnSearches.h"
#include "search/tallSolver/tallSolver.h"
#include "workingBlock.h"

// The method on the square matrix padded with paddingCost, without the
// square.  Its padding is never stored: a padding row (when rows < columns)
// or a padding column (when rows > columns) costs paddingCost in every cell,
// and the passes use that value where the method reads such a cell.
//
//  1. The set-up reads the host's column-major block in place
//     (search/blockSetup.h); with setupTiles it keeps its per-tile bounds in
//     the assignment matrix, which is cleared before anything more is
//     obtained, and with wideSetup a wide matrix's near cells in a list
//     obtained before it and released after it (search/nearCells.h).  A
//     row-major block (CostOrder::rowMajor) is set up row by row in place
//     (search/rowSetup.h), without tiles or the near cells.
//  2. Only when the greedy start leaves a row unpaired are the search arrays
//     obtained and the real costs copied into rows (the searches relax along
//     rows): for a matrix of at least 4 MiB into a block of their own
//     (workingBlock.h: not zeroed, since the copy writes all of it, and on
//     huge pages where the system offers them), for a smaller one into the
//     assignment matrix, which has just their size and is not needed until
//     the report.  A call whose greedy start pairs every row reads the block
//     once from memory (and what of it the second look needs, none where
//     wideSetup takes a wide matrix) and obtains only the potentials and the
//     two index arrays besides the set-up's own storage.  A row-major block
//     already is the rows the searches read: they read it where it lies,
//     with no copy and no block for one, and the assignment matrix is
//     written only at the pairs.
//  3. The searches on the copy, with its padding implicit: with the shortcut
//     tallSolver those of the tall solver (search/tallSolver/) for a tall
//     matrix, then, for the rows it leaves, the general searches
//     (search/searchLoop.h); then a small assignment matrix is cleared again.
//     The tall solver's exact searches (small whole numbers) and those of
//     one real column read the block in place, without the copy.
//  4. The report reads the block in place and writes the pairs' 1.0 into the
//     assignment matrix.  A large one is written nowhere else but in the
//     set-up's bounds, cleared at once: a caller's zeros are often pages the
//     system has not handed out yet, which cost nothing until touched.
//
// Storage, in this order: rowPotential, columnPotential, rowMate, columnMate
// (n = max(rows, columns) entries each); with more than one tile of rows and
// setupTiles, two doubles and an integer per tile (released before anything
// else is obtained); then, only when a search runs, pathCost, predecessor and
// settled (n each), the searches' own block (at most an eighth of the
// matrix; search/arena.h), and, for a column-major matrix of at least
// 4 MiB, the copy into rows (the matrix's size).  A tall matrix obtains, in
// place of these, the tall solver's own storage (a few entries per real
// column and, for costs that are not whole numbers, room for a padding
// column per row in a list and per row two bytes, its largest magnitude and
// a bit per real column, in words of 64), and the arrays
// above and the grouped searches' storage only when its first searches stop;
// a failure then clears a copy in the assignment matrix away before it goes
// on.  When the pairs are reported as index lists
// there is no assignment matrix: the tiles' bounds then get storage of their
// own, released before anything else is obtained, and the copy into rows
// of a column-major cost always has a block of its own.  All of it is released on return, normal or
// by exception.  No request comes while the set-up's bounds are in the
// assignment matrix, and all come before the report, so a failed one leaves
// the outputs as the caller made them.

namespace {

// When the tall solver's searches of finite costs stop, its grouped searches
// take the state of a matrix with at most this many real columns, and the
// general searches that of a wider one.  Measured in one process (uniform
// costs): with 4 to 32 real columns the grouped searches, handing the state
// back, are 3 to 10 times faster than the general searches; with 50 to 200
// the general searches are 1.3 to 15 times faster.
constexpr int32_t groupedColumnsMost = 32;

// The tall solver's searches of finite costs take matrices of costs that are
// not all small whole numbers with at most this many real columns; wider
// ones go to the general searches.  Each search selects most real columns at
// the padding level, relaxing their rows through the columns they are near
// alone, but the searches made by groups and the rebuilds after them relax
// every row in full: measured in one process on uniform costs, the searches
// of finite costs were 1.2 to 1.9 times faster than the general searches
// with 100 to 400 real columns, 1.0 to 1.3 times with 500 and 700 (1000 to
// 5000 rows), and 0.92 to 1.17 times with 1000.
constexpr int32_t finiteColumnsMost = 768;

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

void solveAndReport(const SolverSettings& settings, const double* cost, CostOrder order, int32_t rows,
                    int32_t columns, const PairsOut& out, double* totalCost) {
  if (rows <= 0 || columns <= 0) return;
  const bool rowMajor = order == CostOrder::rowMajor;
  const int32_t n = rows >= columns ? rows : columns;
  const std::size_t size = static_cast<std::size_t>(n);
  const SolverCopy& copy = settings.copy;
  double* const assignmentMatrix = out.assignmentMatrix;

  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  std::vector<int32_t> rowMate(size, -1);
  std::vector<int32_t> columnMate(size, -1);
  // The tiles' bounds are kept in the assignment matrix, which holds them
  // (2 x columns x tiles <= rows x columns) and is not needed until the
  // report; they are cleared before anything else is obtained.  Without a
  // matrix they get storage of their own, every entry written before it is
  // read, released before anything else is obtained.
  const bool byTiles = settings.shortcuts.has(Shortcut::setupTiles) && rows > setup::tileRows && !rowMajor;
  const std::size_t tileEntries =
      byTiles ? 2 * static_cast<std::size_t>(columns) * static_cast<std::size_t>(setup::tileCount(rows)) : 0;
  std::unique_ptr<double[]> ownTileStorage;
  if (assignmentMatrix == nullptr && tileEntries > 0) ownTileStorage.reset(new double[tileEntries]);
  // The wide set-up's list of near cells (search/nearCells.h): rows +
  // cells / 16 entries, left unwritten until the pass fills them from the
  // first on, released with the tiles' storage.
  const std::size_t cells = static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
  const bool wideSetup = settings.shortcuts.has(Shortcut::wideSetup) && rows < columns && !rowMajor;
  const std::size_t nearCapacity = wideSetup ? static_cast<std::size_t>(rows) + cells / 16 : 0;
  std::unique_ptr<NearCell[]> nearStorage;
  if (wideSetup) nearStorage.reset(new NearCell[nearCapacity]);
  NearCells near{nearStorage.get(), static_cast<int64_t>(nearCapacity), 0, false, false};
  BlockSetup blockSetup;
  blockSetup.cost = cost;
  blockSetup.rows = rows;
  blockSetup.columns = columns;
  blockSetup.n = n;
  blockSetup.rowPotential = rowPotential.data();
  blockSetup.columnPotential = columnPotential.data();
  blockSetup.rowMate = rowMate.data();
  blockSetup.columnMate = columnMate.data();
  blockSetup.tileStorage = assignmentMatrix != nullptr ? assignmentMatrix : ownTileStorage.get();
  blockSetup.byTiles = byTiles;
  blockSetup.tilesSkipped =
      settings.counters != nullptr ? &settings.counters->taken[static_cast<int32_t>(Shortcut::setupTiles)] : nullptr;
  blockSetup.near = wideSetup ? &near : nullptr;
  blockSetup.columnsReadOnce =
      settings.counters != nullptr ? &settings.counters->taken[static_cast<int32_t>(Shortcut::wideSetup)] : nullptr;
  blockSetup.rowMajor = rowMajor;
  const int32_t pairedCount = copy.setUpBlock(blockSetup);
  if (assignmentMatrix != nullptr)
    std::fill(assignmentMatrix, assignmentMatrix + tileEntries, 0.0);
  else
    ownTileStorage.reset();
  nearStorage.reset();

  // Tall matrices take the tall solver (search/tallSolver/, the shortcut
  // tallSolver).  Small whole numbers: its exact searches, which read the
  // block in place and need only a few entries per real column (no copy, and
  // the assignment matrix keeps its zeros).  Other costs: its searches of
  // finite costs while they can (one real column has its own, in place; more
  // read the copy into rows), then its grouped searches (for fewer real
  // columns), which give the state back when every padding column has one
  // potential again, and the general searches take what is left.  With
  // TallTuning::groupedFromTheStart the grouped searches take every tall
  // matrix from the start.
  const bool tallSolver = rows > columns && settings.shortcuts.has(Shortcut::tallSolver);
  const bool groupedOnly = tallSolver && settings.tall.groupedFromTheStart;
  const bool tallPath = pairedCount < n && tallSolver && !groupedOnly;
  const bool exactTall = tallPath && copy.allSmallWholeNumbers(cost, static_cast<int64_t>(cells));
  ExactTallProblem inPlace;
  inPlace.cost = cost;
  inPlace.rows = rows;
  inPlace.columns = columns;
  inPlace.rowPotential = rowPotential.data();
  inPlace.columnPotential = columnPotential.data();
  inPlace.rowMate = rowMate.data();
  inPlace.columnMate = columnMate.data();
  inPlace.rowMajor = rowMajor;
  TallCounters* const tallCounters = settings.tall.counters;
  const StopRequest& stop = settings.stop;
  int32_t paired = pairedCount;
  // The pairs the general searches start from: every pair made before them
  // was made by the tall solver.
  int32_t generalFrom = n;
  if (exactTall) {
    ExactTallStorage exactStorage = obtainExactTallStorage(columns);
    paired = solveTallExact(copy, inPlace, pairedCount, exactStorage, tallCounters, stop);
  } else if (pairedCount < n) {
    SingleColumnStorage singleStorage;
    if (tallPath && columns == 1) {
      singleStorage = obtainSingleColumnStorage(rows);
      paired = solveSingleColumn(inPlace, pairedCount, singleStorage, tallCounters, stop);
    }
    if (paired < n) {
      // What the searches use is obtained before the copy into rows, so that
      // a failure leaves the outputs as the caller made them; on the tall
      // solver's path, what only the searches after its first ones use is
      // obtained after them, and a copy in the assignment matrix is cleared
      // away before such a failure goes on.  The searches' own block is
      // obtained for the shortcuts of whole numbers or of other costs,
      // whichever take more; untouched, it costs no memory.
      const bool grouped = groupedOnly || (tallPath && tallSolverMayGroup(rows, columns));
      const bool finite = tallPath && columns > 1 && columns <= finiteColumnsMost;
      // After the grouped searches, the general ones go on without the groups
      // of padding columns, which start from the one potential the column
      // minima gave them all; their block is measured for what they run.
      const Shortcuts generalShortcuts =
          grouped ? settings.shortcuts.without(Shortcut::paddingGroups) : settings.shortcuts;
      std::vector<double> pathCost;
      std::vector<int32_t> predecessor;
      std::vector<int32_t> settled;
      searching::SearchStorage storage = searching::obtainSearchStorage(0);
      TallStorage tallStorage;
      FiniteTallStorage finiteStorage = finite ? obtainFiniteTallStorage(rows, columns) : FiniteTallStorage{};
      // The costs copied into rows.  A matrix of at least hugePagesFromBytes
      // has them in a block of its own, on huge pages where the system offers
      // them, and the assignment matrix keeps the caller's zeros: a large one
      // is often made of pages the system has not handed out yet, which the
      // copy would fault in one by one and the call would have to clear again.
      // A smaller matrix takes the copy itself, in the cache, and is cleared
      // again before the pairs are written: a block of its own would cost more
      // (the allocator tends to give freed blocks of this size back to the
      // system, and the next call faults their pages in again).  Without a
      // matrix the copy always has a block of its own, every entry written
      // before it is read.  A row-major block needs no copy: the searches
      // read it where it lies.
      const bool copyOfItsOwn =
          !rowMajor && (assignmentMatrix == nullptr || cells * sizeof(double) >= hugePagesFromBytes);
      const bool copyInAssignment = !rowMajor && !copyOfItsOwn;
      const WorkingBlock rowsBlock =
          copyOfItsOwn ? obtainWorkingBlock(cells * sizeof(double)) : WorkingBlock(nullptr, nullptr);
      double* const copyTarget = copyOfItsOwn ? static_cast<double*>(rowsBlock.get()) : assignmentMatrix;
      const double* const costByRows = rowMajor ? cost : copyTarget;
      const CostRows costRows = blockCostRows(costByRows, rows, columns);
      auto obtainTheRest = [&]() {
        pathCost.assign(size, 0.0);
        predecessor.assign(size, 0);
        settled.assign(size, 0);
        storage = searching::obtainSearchStorage(
            std::max(searching::searchStorageBytes(searching::shapeOf(costRows, true), generalShortcuts,
                                                   settings.tall.paddingGroupSegments),
                     searching::searchStorageBytes(searching::shapeOf(costRows, false), generalShortcuts,
                                                   settings.tall.paddingGroupSegments)));
        if (grouped) tallStorage = obtainTallStorage(rows, columns);
      };
      if (!tallPath) obtainTheRest();
      // Whether every cost is a small whole number, checked while the block
      // is copied into rows.  A row-major block has no copy and is checked
      // on its own, except on the tall solver's way, where the exact
      // searches would have taken it (exactTall) had it been.  A block of
      // hugePagesFromBytes or more is streamed into rows: it is larger than
      // what the core's caches keep while the copy goes on.
      const bool wholeNumbers =
          rowMajor ? !tallPath && copy.allSmallWholeNumbers(cost, static_cast<int64_t>(cells))
                   : copy.copyBlockToRows(cost, rows, columns, copyTarget, cells * sizeof(double) >= hugePagesFromBytes);
      TallProblem problem;
      problem.rowMajor = costByRows;
      problem.rows = rows;
      problem.columns = columns;
      problem.rowPotential = rowPotential.data();
      problem.columnPotential = columnPotential.data();
      problem.rowMate = rowMate.data();
      problem.columnMate = columnMate.data();
      problem.groupLimit = settings.tall.groupLimit > 0 ? settings.tall.groupLimit : tallGroupCapacity;
      auto tallSearches = [&](int32_t from) {
        return columns == 1 ? solveSingleColumn(inPlace, from, singleStorage, tallCounters, stop)
                            : solveTallFinite(copy, problem, from, finiteStorage, tallCounters, stop);
      };
      if (finite) paired = tallSearches(pairedCount);
      if (paired < n) {
        if (tallPath) {
          try {
            obtainTheRest();
          } catch (...) {
            if (copyInAssignment) std::fill(assignmentMatrix, assignmentMatrix + cells, 0.0);
            throw;
          }
        }
        if (grouped) {
          // Back and forth while the tall solver's first searches make
          // progress each time they get the state back.
          problem.returnAtOneGroup = tallPath;
          for (;;) {
            paired = solveTall(problem, paired, tallStorage, tallCounters, stop);
            if (paired == n || !problem.returnAtOneGroup || tallStorage.handedOver) break;
            const int32_t back = paired;
            paired = tallSearches(back);
            if (paired == n) break;
            if (paired == back) problem.returnAtOneGroup = false;
          }
          // The rows it leaves go to the general searches from the state it
          // hands over (generalShortcuts).
        }
        if (paired < n) {
          generalFrom = paired;
          searching::ShortcutState shortcuts = searching::placedShortcuts(
              storage.get(), searching::shapeOf(costRows, wholeNumbers), generalShortcuts,
              settings.tall.paddingGroupSegments, costRows, columnPotential.data(), columnMate.data());
          SearchArguments arguments =
              searchArguments(costRows, rowPotential.data(), columnPotential.data(), rowMate.data(),
                              columnMate.data(), pathCost.data(), predecessor.data(), settled.data(), paired);
          arguments.shortcuts = &shortcuts;
          arguments.counters = settings.counters;
          arguments.stop = stop;
          copy.runSearches(arguments);
        }
      }
      if (copyInAssignment) std::fill(assignmentMatrix, assignmentMatrix + cells, 0.0);
    }
  }
  if (settings.counters != nullptr && tallSolver)
    settings.counters->taken[static_cast<int32_t>(Shortcut::tallSolver)] += generalFrom - pairedCount;

  // Padding rows (rows..n-1) are never visited, and the test on j keeps the
  // padding columns out, so the comparison with paddingCost only meets input
  // elements.  Element (i, j) lies at i + j * rows in the assignment matrix
  // and a column-major cost, at i * columns + j in a row-major one, both
  // below 2^31.
  *totalCost = 0.0;
  int32_t reported = 0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t j = rowMate[static_cast<std::size_t>(i)];
    if (j >= columns) continue;
    const int32_t position = i + j * rows;
    const double pairCost = cost[rowMajor ? i * columns + j : position];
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

void assignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix, double* totalCost,
                       const StopRequest& stop, CostOrder order) {
  SolverSettings settings = commandSolverSettings();
  settings.stop = stop;
  solveAndReport(settings, cost, order, rows, columns, {assignmentMatrix, nullptr, nullptr, nullptr}, totalCost);
}

void assignRectangularPairs(const double* cost, int32_t rows, int32_t columns, int32_t* pairRows,
                            int32_t* pairColumns, int32_t* pairCount, double* totalCost, const StopRequest& stop,
                            CostOrder order) {
  SolverSettings settings = commandSolverSettings();
  settings.stop = stop;
  solveAndReport(settings, cost, order, rows, columns, {nullptr, pairRows, pairColumns, pairCount}, totalCost);
}

void assignRectangularWith(const SolverSettings& settings, const double* cost, int32_t rows, int32_t columns,
                           double* assignmentMatrix, double* totalCost, CostOrder order) {
  solveAndReport(settings, cost, order, rows, columns, {assignmentMatrix, nullptr, nullptr, nullptr}, totalCost);
}

void assignRectangularPairsWith(const SolverSettings& settings, const double* cost, int32_t rows, int32_t columns,
                                int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* totalCost,
                                CostOrder order) {
  solveAndReport(settings, cost, order, rows, columns, {nullptr, pairRows, pairColumns, pairCount}, totalCost);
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
