#include "search.h"

#include <cstring>

#include "searchColumnTiles.h"
#include "searchPaddingColumns.h"
#include "searchPaddingGroups.h"
#include "searchPaddingRows.h"
#include "searchPasses.h"
#include "searchSettledCosts.h"
#include "searchState.h"
#include "searchTies.h"

// The searches as the method runs them: from the lowest-numbered unpaired
// row, Dijkstra over the columns with the potentials held fixed, each
// selection the cheapest unsettled column (lowest index among equals; a NaN
// candidate, the first unsettled column, is never displaced), then the
// potentials of the settled columns, their rows and the start row, then the
// flip of the path.  All arithmetic is done as the method writes it.
//
// Work is saved only where it provably cannot change any result; each such
// place says why:
//  - relaxing and selecting are one pass (searchPasses.h);
//  - while a search runs, settled columns hold NaN as path cost, which keeps
//    them out of the relaxations without their flags (searchSettledCosts.h);
//  - a relaxation through a column whose path cost is NaN or +infinity is
//    left out;
//  - on wide matrices, a relaxation through a padding row is left out when
//    one alike was done (searchPaddingRows.h);
//  - on whole-number matrices, a search ends on the level of the first
//    unpaired column tied at the least path cost by following zero reduced
//    costs only (searchTies.h);
//  - on tall matrices, the padding columns are kept in groups of equal
//    potential, and the walk over the padding level that ends each search
//    settles members in bulk where their relaxations provably change
//    nothing the search reads (searchPaddingGroups.h), and after the walk's
//    start relaxations write only the real columns they bring to the level
//    of the lowest unpaired padding column's group (searchBelowLevel.h);
//    where the groups do not fit their storage, the padding columns still
//    alike are one class (searchPaddingColumns.h);
//  - a relaxation steps over the tiles of 64 columns in which it provably
//    changes nothing, and so do those of the tie shortcut's last level
//    (searchColumnTiles.h).

namespace {

using namespace searching;

// One search from startRow as the method runs it, with the shortcuts above;
// returns the unpaired column where its path ends.
template <int L>
SOLVER_INLINE int32_t shortestAugmentingPath(Searching& s, int32_t startRow) {
  const SolverArrays& a = s.arrays;
  const int32_t n = s.n;
  const double* u = a.rowPotential;
  const double* v = a.columnPotential;
  double* pathCost = a.pathCost;
  int32_t* settled = a.settled;
  const int32_t* columnMate = a.columnMate;

  bool sawNaN = false;
  int32_t best = startPaths<L>(rowOf(s.rows, startRow), u[startRow], v, n, pathCost, a.predecessor, settled,
                               s.settledInEight, sawNaN);

  // The selection.  Relaxing never makes a path cost NaN (a NaN t replaces
  // nothing), so without NaN at the start the cheapest column is the one the
  // passes found, or, when every unsettled path cost is +infinity, the first
  // unsettled column.  With NaN, the first unsettled column is the candidate
  // of the scan: when it is NaN nothing displaces it, otherwise the cheapest
  // is as before.
  int32_t first = 0;
  auto choose = [&]() -> int32_t {
    if (!sawNaN && best != -1) return best;
    while (settled[first] != 0) ++first;
    if (best == -1 || pathCost[first] != pathCost[first]) return first;
    return best;
  };

  // The tiles are taken up once a search has run a while (searchColumnTiles.h).
  bool tiled = false;
  bool tilesGivenUp = false;
  int32_t untiledRelaxations = 0;
  int32_t tiledRelaxations = 0;
  RelaxationMemo memo{};
  double level = infinity;  // the path cost of the selections in a row, and how many
  int32_t onLevel = 0;
  int32_t nextLook = firstLookAtLevel;
  int32_t j = choose();
  const bool aside = s.settledCosts.costs != nullptr;
  for (;;) {
    settle(s, j);
    if (tiled) settledInTile(s.tiles, j);
    const double m = pathCost[j];
    if (columnMate[j] == -1) {
      if (aside) restoreSettledCosts(s);
      return j;
    }
    const int32_t i = columnMate[j];
    // With m NaN or +infinity, t is NaN or +infinity for every column, and
    // no path cost is above +infinity: the relaxation changes nothing.  The
    // cheapest column found before stays the cheapest (it was not j, whose
    // path cost is no candidate there).
    if (!(m < infinity)) {
      j = choose();
      continue;
    }
    if (aside) moveAside(s, j, m);
    if (s.ties) {
      if (m == level) {
        ++onLevel;
      } else {
        level = m;
        onLevel = 1;
        nextLook = firstLookAtLevel;
      }
      if (onLevel == nextLook) {
        if (markLevel(n, m, pathCost, settled, columnMate, s.records.level)) {
          // The last level's relaxations step over tiles by their vMost.
          if (s.tiles.on) startColumnTiles<L>(s.tiles, v, n);
          return endOnLevel<L>(s, j, m, memo);
        }
        nextLook *= 2;
      }
    }
    const bool paddingRow = i >= s.rows.realRows;
    if (paddingRow && seen(memo, u[i], m)) {
      if (j == best) {
        best = nextOnLevel(n, j, m, pathCost, settled);
        if (best == -1) best = cheapestUnsettled<L>(n, pathCost, settled);
      }
      j = choose();
      continue;
    }
    const CostRow row = rowOf(s.rows, i);
    if (s.tiles.on && !tiled && !tilesGivenUp && ++untiledRelaxations > relaxationsBeforeTakingUp(s.tiles)) {
      startColumnTiles<L>(s.tiles, v, n);
      tiled = true;
    }
    if (tiled) {
      const double* least = paddingRow ? nullptr : leastCosts<L>(s.tiles, row, i, n);
      best = relaxAndSelectTiles<L>(s.tiles, row, least, m, u[i], j, v, n, pathCost, a.predecessor, settled,
                                    s.settledInEight);
      if (++tiledRelaxations % relaxationsPerReview == 0 && !reviewTiles(s.tiles)) {
        tiled = false;
        tilesGivenUp = true;
      }
    } else if (aside) {
      best = relaxAndSelect<L, true>(row, m, u[i], j, v, n, pathCost, a.predecessor, settled, s.settledInEight);
    } else {
      best = relaxAndSelect<L>(row, m, u[i], j, v, n, pathCost, a.predecessor, settled, s.settledInEight);
    }
    if (paddingRow) remember(memo, u[i], m);
    j = choose();
  }
}

// Keeps the reduced costs of all paired cells at zero once the path is
// flipped.  Only the settled columns other than endColumn, the rows paired
// with them (read from columnMate before the flip) and startRow change.
// Inlined into each copy, as flipPath is: both run once per search
// (solverLanes.h, SOLVER_CALLED_FROM_COPIES).
SOLVER_INLINE void updatePotentials(Searching& s, int32_t startRow, int32_t endColumn) {
  const SolverArrays& a = s.arrays;
  const bool tracking = s.ties && s.records.capacity > 0;
  const double d = a.pathCost[endColumn];
  bool columnMoved = false;
  for (int32_t k = 0; k < s.n; ++k) {
    if (a.settled[k] != 1 || k == endColumn) continue;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    a.rowPotential[row] = a.rowPotential[row] - delta;
    if (tracking && delta != 0.0) {
      columnMoved = true;
      if (row < s.rows.realRows) s.records.count[row] = -1;
    }
  }
  a.rowPotential[startRow] = a.rowPotential[startRow] + d;
  if (tracking && d != 0.0 && startRow < s.rows.realRows) s.records.count[startRow] = -1;
  if (columnMoved) ++s.records.epoch;
}

// Walks the path back from endColumn: every row on it moves one column
// further along, and startRow takes the first column of the path.
SOLVER_INLINE void flipPath(const SolverArrays& a, int32_t startRow, int32_t endColumn) {
  int32_t j = endColumn;
  while (a.predecessor[j] >= 0) {
    const int32_t p = a.predecessor[j];
    a.columnMate[j] = a.columnMate[p];
    a.rowMate[a.columnMate[j]] = j;
    j = p;
  }
  a.columnMate[j] = startRow;
  a.rowMate[startRow] = j;
}

// The groups of padding columns at the start: every padding column in group
// 0, at the potential step 3 gave them all; every summary and row to be
// taken.
SOLVER_CALLED_FROM_COPIES void startGroups(Searching& s, const ScratchLayout& layout, uint64_t* storage) {
  PaddingGroups& p = s.groups;
  const int32_t realRows = s.rows.realRows;
  const int32_t realColumns = s.rows.realColumns;
  const int32_t paddingColumns = s.n - realColumns;
  p.on = true;
  p.count = 1;
  p.capacity = layout.groupCapacity;
  p.words = layout.groupWords;
  p.masks = storage;
  p.bits[0] = bitsOf(s.arrays.columnPotential[realColumns]);
  p.potential[0] = s.arrays.columnPotential[realColumns];
  p.size[0] = paddingColumns;
  for (int32_t w = 0; w < p.words; ++w) p.masks[w] = ~uint64_t{0};
  if (paddingColumns % 64 != 0) p.masks[p.words - 1] = (uint64_t{1} << (paddingColumns % 64)) - 1;
  // The other groups' bit sets are cleared as they are made.
  for (int64_t w = p.words; w < int64_t{p.capacity} * p.words; ++w) p.masks[w] = 0;
  uint64_t* next = storage + static_cast<std::ptrdiff_t>(p.capacity) * p.words;
  p.blocks = nullptr;
  p.compactBlocks = nullptr;
  p.compactShift = 0;
  if (layout.compact) {
    p.compactBlocks = reinterpret_cast<CompactSummary*>(next);
    p.compactShift = layout.compactShift;
    const int32_t blocks = (p.words + (1 << p.compactShift) - 1) >> p.compactShift;
    for (int32_t b = 0; b < blocks; ++b) p.compactBlocks[b].epoch = -1;
    next += static_cast<std::ptrdiff_t>(blocks) * (sizeof(CompactSummary) / 8);
  } else {
    p.blocks = reinterpret_cast<BlockSummary*>(next);
    for (int32_t w = 0; w < p.words; ++w) p.blocks[w].epoch = -1;
    next += static_cast<std::ptrdiff_t>(p.words) * (sizeof(BlockSummary) / 8);
  }
  p.segments = reinterpret_cast<GroupSegment*>(next);
  p.segmentCount = 0;
  p.segmentCapacity = layout.segmentCapacity;
  next += static_cast<std::ptrdiff_t>(layout.segmentCapacity) * (sizeof(GroupSegment) / 8);
  p.rowLeast = nullptr;
  p.rowEpoch = nullptr;
  p.rowRest = nullptr;
  p.rowNear = nullptr;
  p.rowBound = nullptr;
  p.rowBoundColumns = nullptr;
  p.rowBoundEpoch = nullptr;
  p.rowBoundMisses = nullptr;
  if (layout.rowLeasts) {
    p.rowLeast = reinterpret_cast<double*>(next);
    next += realRows;
    if (layout.nearLists) {
      p.rowRest = reinterpret_cast<double*>(next);
      next += realRows;
    }
    if (layout.rowBounds) {
      p.rowBound = reinterpret_cast<double*>(next);
      next += realRows;
    }
    // The 32-bit arrays after the doubles.
    p.rowEpoch = reinterpret_cast<int32_t*>(next);
    for (int32_t i = 0; i < realRows; ++i) p.rowEpoch[i] = -1;
    if (layout.nearLists) p.rowNear = p.rowEpoch + realRows;
    if (layout.rowBounds) {
      p.rowBoundColumns = p.rowNear + static_cast<std::ptrdiff_t>(realRows) * (nearColumns + 1);
      p.rowBoundEpoch = p.rowBoundColumns + static_cast<std::ptrdiff_t>(realRows) * (nearColumns + 1);
      p.rowBoundMisses = p.rowBoundEpoch + realRows;
      for (int32_t i = 0; i < realRows; ++i) {
        p.rowBoundEpoch[i] = -1;
        p.rowBoundMisses[i] = 0;
      }
    }
  }
  p.epoch = 0;
  p.lowestFree = realColumns;
  while (p.lowestFree < s.n && s.arrays.columnMate[p.lowestFree] != -1) ++p.lowestFree;
  double costMax = 0.0;
  const double* block = s.rows.block;
  const std::ptrdiff_t cells = static_cast<std::ptrdiff_t>(realRows) * realColumns;
  for (std::ptrdiff_t c = 0; c < cells; ++c) {
    const double magnitude = std::fabs(block[c]);
    costMax = magnitude > costMax ? magnitude : costMax;
  }
  // A NaN cost makes the walk's tests fail, which only costs time.
  bool nan = false;
  for (std::ptrdiff_t c = 0; c < cells; ++c) nan = nan || block[c] != block[c];
  p.costMax = nan ? infinity : costMax;
  double vMax = 0.0;
  for (int32_t k = 0; k < realColumns; ++k) {
    const double magnitude = std::fabs(s.arrays.columnPotential[k]);
    vMax = magnitude > vMax || magnitude != magnitude ? magnitude : vMax;
  }
  p.vMax = vMax;
}

// Every search, each from the lowest-numbered unpaired row.  Rows never
// become unpaired again, so that row is looked for from the previous one on.
// Before each search the caller may stop the call (search.h): the only place
// the solver offers to.
template <int L>
SOLVER_INLINE void searchAllWithLanes(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                      bool wholeNumbers, uint64_t* scratch, const StopRequest& stop) {
  const int32_t n = rows.n;
  const ScratchLayout layout = scratchLayout(rows.realRows, rows.realColumns, n, wholeNumbers);
  uint64_t eightOnStack[1] = {0};
  uint64_t* eightWords = layout.eightWords > 0 ? scratch : eightOnStack;
  Searching s{rows,
              arrays,
              n,
              reinterpret_cast<uint8_t*>(eightWords),
              false,
              {nullptr, nullptr, nullptr, nullptr, 0, 0},
              {false, 0, nullptr, nullptr, 0, 0, 0},
              PaddingGroups{},
              {nullptr, nullptr, 0},
              ColumnTiles{}};
  if (layout.settledCostWords > 0) {
    uint64_t* at = scratch + layout.eightWords + layout.groupStorageWords + layout.classWords + layout.touchedWords;
    s.settledCosts.costs = reinterpret_cast<double*>(at);
    s.settledCosts.columns = reinterpret_cast<int32_t*>(at + n);
  }
  if (layout.levelWords > 0) {
    s.ties = true;
    s.records.level = scratch + layout.eightWords + layout.groupStorageWords + layout.classWords + layout.touchedWords;
    s.records.capacity = layout.capacity;
    if (layout.capacity > 0) {
      int32_t* ints = reinterpret_cast<int32_t*>(s.records.level + layout.levelWords);
      s.records.count = ints;
      s.records.epochOf = ints + rows.realRows;
      s.records.columns = ints + 2 * static_cast<std::ptrdiff_t>(rows.realRows);
      for (int32_t i = 0; i < rows.realRows; ++i) {
        s.records.count[i] = -1;
        s.records.epochOf[i] = -1;
      }
    }
  }
  if (layout.classWords > 0 && rows.squareRows == nullptr && rows.paddingColumnShortcuts) {
    PaddingClass& c = s.padding;
    c.on = true;
    // Step 3 gave every padding column the same potential.
    c.potentialBits = bitsOf(arrays.columnPotential[rows.realColumns]);
    c.members = scratch + layout.eightWords + layout.groupStorageWords;
    c.touched = reinterpret_cast<int32_t*>(c.members + layout.classWords);
    c.touchedCount = 0;
    c.touchedCapacity = layout.touchedCapacity;
    // Every padding column is a member; the bits past the last are not.
    const int32_t paddingColumns = n - rows.realColumns;
    for (int32_t w = 0; w < layout.classWords; ++w) c.members[w] = ~uint64_t{0};
    if (paddingColumns % 64 != 0) c.members[layout.classWords - 1] = (uint64_t{1} << (paddingColumns % 64)) - 1;
  }
  if (layout.tileWords > 0) placeColumnTiles(s.tiles, scratch + layout.tileOffset, rows.realRows, n);
  if (layout.groupCapacity > 0 && rows.squareRows == nullptr && rows.paddingColumnShortcuts) startGroups(s, layout, scratch + layout.eightWords);
  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t settledBefore = 0;
  while (pairedCount < n) {
    // The work since the last search began: a pass over n columns at a
    // search's start and one at its end, and about one relaxation of n
    // columns per column it settled.
    offerToStop(stop, workSinceOffer, int64_t{n} * (1 + s.settledCount - settledBefore));
    settledBefore = s.settledCount;
    while (arrays.rowMate[startRow] != -1) ++startRow;
    int32_t endColumn = -1;
    bool grouped = false;
    if (s.groups.on) {
      endColumn = searchWithPaddingGroups<L>(s, startRow);
      if (endColumn >= 0) {
        updatePotentialsWithGroups(s, startRow, endColumn);
        grouped = true;
      }
    }
    if (endColumn < 0 && s.padding.on) {
      endColumn = searchWithPaddingClass<L>(s, startRow);
      if (endColumn >= 0) updatePotentialsWithClass(s, startRow, endColumn);
    }
    if (endColumn < 0) {
      endColumn = shortestAugmentingPath<L>(s, startRow);
      updatePotentials(s, startRow, endColumn);
    }
    flipPath(arrays, startRow, endColumn);
    if (grouped) afterFlipWithGroups<L>(s, endColumn);
    ++pairedCount;
  }
}

#if SOLVER_DISPATCH
SOLVER_TARGET_AVX512 void searchAllAvx512(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                          bool wholeNumbers, uint64_t* scratch, const StopRequest& stop) {
  searchAllWithLanes<8>(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
}
SOLVER_TARGET_AVX2 void searchAllAvx2(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount,
                                      bool wholeNumbers, uint64_t* scratch, const StopRequest& stop) {
  searchAllWithLanes<4>(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
}
SOLVER_TARGET_AVX2 void searchAllEightLanesAvx2(const CostRows& rows, const SolverArrays& arrays,
                                                int32_t pairedCount, bool wholeNumbers, uint64_t* scratch,
                                                const StopRequest& stop) {
  searchAllWithLanes<8>(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
}
#endif
void searchAllPlain(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount, bool wholeNumbers,
                    uint64_t* scratch, const StopRequest& stop) {
  searchAllWithLanes<1>(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
}

}  // namespace

SearchScratch obtainSearchScratch(std::size_t bytes) {
  return SearchScratch(bytes > 0 ? ::operator new(bytes) : nullptr, [](void* block) { ::operator delete(block); });
}

std::size_t searchScratchBytes(int32_t realRows, int32_t realColumns, int32_t n, bool wholeNumbers) {
  return scratchLayout(realRows, realColumns, n, wholeNumbers).bytes;
}

void searchAll(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount, bool wholeNumbers,
               uint64_t* scratch, SolverInstructionSet isa, const StopRequest& stop) {
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      searchAllAvx512(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
      return;
    case SolverInstructionSet::avx2:
      searchAllAvx2(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
      return;
    case SolverInstructionSet::avx512LanesOnAvx2:
      searchAllEightLanesAvx2(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
      return;
#endif
    default:
      searchAllPlain(rows, arrays, pairedCount, wholeNumbers, scratch, stop);
  }
}
