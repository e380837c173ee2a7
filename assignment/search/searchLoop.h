#pragma once

// The searches: for as long as a row is unpaired, one search from the
// lowest-numbered unpaired row, then the potentials' update and the flip, as
// plainMethod.cpp runs them, with the shortcuts attached where they save
// work:
//
//   start            startPaths (columnPasses.h); settledBlocks clears its
//                    counts;
//   select           the cheapest column the last pass found, or the first
//                    unsettled column (the method's candidate) when that is
//                    NaN or nothing is below +infinity;
//   on settling      settledBlocks counts the column, columnTiles makes its
//                    tile stale, settledCostsAside moves its path cost
//                    aside, tieLevels watches the level and may end the
//                    search there (endOnLevel);
//   relax            left out by idleRelaxations (a column at NaN or
//                    +infinity), paddingRowMemo (a padding row alike to
//                    one relaxed) and paddingBound (a real row that offers
//                    no column less than a padding row did); else by tiles
//                    (columnTiles) or over all columns, which also makes
//                    the next selection;
//   update potentials  tieRecords drops the records the changes make stale;
//   flip             as the method.
// On tall matrices the padding shortcut (paddingGroups; paddingColumns/)
// runs whole searches of its own, ahead of this one, for
// as long as they can; the tall solver (tallSolver/, rectangular.cpp) runs
// before all of these.
//
// Every function says by its parameters what it reads (const) and writes.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "columnPasses.h"
#include "columnTiles.h"
#include "costRows.h"
#include "methodState.h"
#include "paddingBound.h"
#include "paddingColumns/paddingGroups.h"
#include "paddingRowMemo.h"
#include "selection.h"
#include "settledBlocks.h"
#include "settledCostsAside.h"
#include "shortcutState.h"
#include "shortcuts.h"
#include "stopRequest.h"
#include "tieLevels.h"

namespace searching {

// What every search reads and writes of the method's state.
struct SearchProblem {
  const CostRows& rows;
  Potentials potentials;
  Pairing pairing;
  SearchTree tree;
  int32_t n;
};

COPY_INLINE void countTaken(ShortcutCounters* counters, Shortcut shortcut, int64_t times = 1) {
  if (counters != nullptr) counters->taken[static_cast<int32_t>(shortcut)] += times;
}

// The counts of settled columns per eight the passes step over blocks by,
// or none when settledBlocks is off.
COPY_INLINE const uint8_t* blockCounts(const ShortcutState& s, const uint8_t* countInEight) {
  return s.blocks.on ? countInEight : nullptr;
}

// The relax step (and the next selection) through row i of the settled
// column j at path cost m, over all columns, in the form the shortcuts on
// ask for.
template <int L>
COPY_INLINE int32_t relaxAllColumns(const SearchProblem& p, const ShortcutState& s, const CostRow& row, double m,
                                    double u, int32_t j, SearchTree& tree, const uint8_t* countInEight,
                                    int64_t& steppedOver) {
  const double* v = p.potentials.columnPotential;
  const uint8_t* counts = blockCounts(s, countInEight);
  if (s.aside.on) return relaxAndSelect<L, true>(row, m, u, j, v, p.n, tree, counts, steppedOver);
  return relaxAndSelect<L, false>(row, m, u, j, v, p.n, tree, counts, steppedOver);
}

// On the tied level m: the relax step through the row of column j, which
// updates only the columns whose t is m, and marks them.  Returns the lowest
// column marked (or -1), or 0 when any may have been.
template <int L>
COPY_INLINE int32_t relaxOnLevel(const SearchProblem& p, ShortcutState& s, PaddingRowMemo& memo, int32_t j, double m,
                                 SearchTree& tree, const uint8_t* countInEight, ShortcutCounters* counters) {
  const int32_t i = p.pairing.columnMate[j];
  const double u = p.potentials.rowPotential[i];
  const double* v = p.potentials.columnPotential;
  const CostRow row = rowOf(p.rows, i);
  TieLevels& ties = s.ties;
  uint64_t* level = ties.level;
  if (i >= p.rows.realRows) {
    if (s.paddingRowMemo) {
      if (seen(memo, u, m)) {
        countTaken(counters, Shortcut::paddingRowMemo);
        return -1;
      }
      remember(memo, u, m);
    }
  } else if (ties.words > 0) {
    // The record holds every column of zero reduced cost in row i, so t is
    // m for each of them and above m for every other column.
    refreshRecord<L>(ties, row, i, u, v, p.n);
    countTaken(counters, Shortcut::tieRecords);
    if (counters != nullptr && m == 0.0 && std::signbit(m)) ++counters->recordsAtMinusZero;
    const uint64_t* zeros = ties.zeros + static_cast<std::ptrdiff_t>(i) * ties.words;
    return relaxRecordedColumns<L>(zeros, ties.words, row, m, u, j, v, tree, level, ties.reached);
  }
  // No record: every column.
  const int64_t steppedOver =
      relaxAtLevel<L>(row, m, u, j, v, p.n, tree, blockCounts(s, countInEight), level, ties.reached);
  countTaken(counters, Shortcut::settledBlocks, steppedOver);
  return 0;
}

// The rest of a search from the selection of column j (settled, paired) at
// the least path cost m, with an unpaired column at m and every unsettled
// column at m marked: the select and relax steps on the level until the
// lowest unpaired column there is selected, which it returns.
template <int L>
COPY_INLINE int32_t endOnLevel(const SearchProblem& p, ShortcutState& s, PaddingRowMemo& memo, int32_t j, double m,
                               SearchTree& tree, uint8_t* countInEight, int64_t& settledCount,
                               ShortcutCounters* counters) {
  uint64_t* level = s.ties.level;
  int32_t lowWord = 0;
  int32_t current = j;
  for (;;) {
    markedBelow(lowWord, relaxOnLevel<L>(p, s, memo, current, m, tree, countInEight, counters));
    current = takeLowestMarked(level, lowWord);
    tree.settled[current] = 1;
    ++settledCount;
    if (s.blocks.on) settledInBlock(countInEight, current);
    if (p.pairing.columnMate[current] == -1) return current;
  }
}

// One search from startRow; returns the unpaired column where its path ends.
template <int L>
COPY_INLINE int32_t shortestAugmentingPath(const SearchProblem& p, ShortcutState& s, int32_t startRow,
                                           uint8_t* countInEight, int64_t& settledCount,
                                           ShortcutCounters* counters) {
  const int32_t n = p.n;
  const double* u = p.potentials.rowPotential;
  const double* v = p.potentials.columnPotential;
  const int32_t* columnMate = p.pairing.columnMate;
  SearchTree tree = p.tree;

  if (s.blocks.on) clearSettledBlocks(countInEight, n);
  const StartOfSearch start = startPaths<L>(rowOf(p.rows, startRow), u[startRow], v, n, tree);
  int32_t best = start.cheapest;

  // The select step.  Relaxing never makes a path cost NaN (a NaN t
  // replaces nothing), so without NaN at the start the cheapest column is
  // the one the last pass found, or, when every unsettled path cost is
  // +infinity, the first unsettled column.  With NaN, the first unsettled
  // column is the candidate of the method's scan: when it is NaN nothing
  // displaces it, otherwise the cheapest is as before.
  int32_t first = 0;
  auto select = [&]() COPY_LAMBDA -> int32_t {
    if (!start.sawNaN && best != -1) return best;
    while (tree.settled[first] != 0) ++first;
    if (best == -1 || tree.pathCost[first] != tree.pathCost[first]) return first;
    return best;
  };

  TileSearch tiles = freshTileSearch();
  PaddingRowMemo memo{};
  double paddingLevel = noPaddingLevel();
  LevelWatch watch = freshLevelWatch(s.ties);
  int64_t steppedOver = 0;
  int32_t j = select();
  for (;;) {
    // On settling.
    tree.settled[j] = 1;
    ++settledCount;
    if (s.blocks.on) settledInBlock(countInEight, j);
    if (tiles.tiled) settledInTile(s.tiles, j);
    const double m = tree.pathCost[j];
    if (columnMate[j] == -1) break;
    const int32_t i = columnMate[j];
    if (!(m < infinity)) {
      // With m NaN or +infinity, t is NaN or +infinity for every column,
      // and no path cost is above +infinity: the relaxation changes
      // nothing.  The cheapest column found before stays the cheapest (it
      // was not j, whose path cost is no candidate there).
      if (s.idleRelaxations) {
        countTaken(counters, Shortcut::idleRelaxations);
        j = select();
        continue;
      }
    } else {
      if (s.aside.on) {
        moveAside(s.aside, tree, j, m);
        countTaken(counters, Shortcut::settledCostsAside);
      }
      if (s.ties.on && reachedTiedLevel(s.ties, watch, m, n, tree, columnMate, counters)) {
        countTaken(counters, Shortcut::tieLevels);
        j = endOnLevel<L>(p, s, memo, j, m, tree, countInEight, settledCount, counters);
        break;
      }
    }
    const bool paddingRow = i >= p.rows.realRows;
    const CostRow row = rowOf(p.rows, i);
    const bool leftOutAsPadding = s.paddingRowMemo && paddingRow && seen(memo, u[i], m);
    if (leftOutAsPadding) countTaken(counters, Shortcut::paddingRowMemo);
    const bool leftOutByBound =
        !paddingRow && s.bound.on && belowPaddingLevel<L>(s.bound, paddingLevel, row, i, j, m, u[i]);
    if (leftOutByBound) countTaken(counters, Shortcut::paddingBound);
    if (leftOutAsPadding || leftOutByBound) {
      best = cheapestAfterLeftOut<L>(n, j, m, best, tree);
      j = select();
      continue;
    }
    // The relax step, and with it the next selection.
    if (s.tiles.on && !tiles.tiled && !tiles.givenUp && ++tiles.untiledRelaxations > relaxationsBeforeTakingUp(s.tiles))
      takeUpTiles<L>(s.tiles, tiles, v, n);
    if (tiles.tiled) {
      const double* least = paddingRow ? nullptr : leastCosts<L>(s.tiles, row, i, n);
      const int64_t passedOver = tiles.passedOver;
      best = relaxAndSelectTiles<L>(s.tiles, tiles, row, least, m, u[i], j, v, n, tree, blockCounts(s, countInEight),
                                    steppedOver);
      countTaken(counters, Shortcut::columnTiles, tiles.passedOver - passedOver);
      if (++tiles.tiledRelaxations % relaxationsPerReview == 0 && !reviewTiles(s.tiles, tiles)) {
        tiles.tiled = false;
        tiles.givenUp = true;
      }
    } else {
      best = relaxAllColumns<L>(p, s, row, m, u[i], j, tree, countInEight, steppedOver);
    }
    if (s.paddingRowMemo && paddingRow) remember(memo, u[i], m);
    if (s.bound.on && paddingRow) lowerPaddingLevel(paddingLevel, m, u[i]);
    j = select();
  }
  if (s.aside.on) restoreSettledCosts(s.aside, tree);
  countTaken(counters, Shortcut::settledBlocks, steppedOver);
  return j;
}

// The update potentials step: keeps the reduced costs of all paired cells at
// zero once the path is flipped.  Only the settled columns other than
// endColumn, the rows paired with them (read from columnMate before the
// flip) and startRow change.  tieRecords drops the record of every real row
// whose potential changes, and all of them (columnChanges advances) when a
// column's does.
COPY_INLINE void updatePotentials(const SearchTree& tree, const Pairing& pairing, int32_t n, int32_t realRows,
                                  int32_t startRow, int32_t endColumn, Potentials& potentials, TieLevels& ties) {
  const bool tracking = ties.on && ties.words > 0;
  const double d = tree.pathCost[endColumn];
  bool columnMoved = false;
  for (int32_t k = 0; k < n; ++k) {
    if (tree.settled[k] != 1 || k == endColumn) continue;
    const double delta = tree.pathCost[k] - d;
    const int32_t row = pairing.columnMate[k];
    potentials.columnPotential[k] = potentials.columnPotential[k] + delta;
    potentials.rowPotential[row] = potentials.rowPotential[row] - delta;
    if (tracking && delta != 0.0) {
      columnMoved = true;
      if (row < realRows) ties.recordTakenAt[row] = -1;
    }
  }
  potentials.rowPotential[startRow] = potentials.rowPotential[startRow] + d;
  if (tracking && d != 0.0 && startRow < realRows) ties.recordTakenAt[startRow] = -1;
  if (columnMoved) ++ties.columnChanges;
}

// The flip step: walks the path back from endColumn; every row on it moves
// one column further along, and startRow takes the first column of the path.
COPY_INLINE void flipPath(const SearchTree& tree, int32_t startRow, int32_t endColumn, Pairing& pairing) {
  int32_t j = endColumn;
  while (tree.predecessor[j] >= 0) {
    const int32_t p = tree.predecessor[j];
    pairing.columnMate[j] = pairing.columnMate[p];
    pairing.rowMate[pairing.columnMate[j]] = j;
    j = p;
  }
  pairing.columnMate[j] = startRow;
  pairing.rowMate[startRow] = j;
}

// Every search, each from the lowest-numbered unpaired row.  Rows never
// become unpaired again, so that row is looked for from the previous one on.
// Each search is run by the tall path while it is on (it goes off only
// between two searches), else by the general search; before each, `stop`
// is offered to stop the call (SolverSettings::stop), the only place the
// searches offer to.
template <int L>
COPY_INLINE void runSearches(const SearchProblem& p, int32_t pairedCount, ShortcutState& s,
                             ShortcutCounters* counters, const StopRequest& stop) {
  const int32_t n = p.n;
  uint8_t countsOnStack[columnsOnStack / 8] = {};
  uint8_t* countInEight = s.blocks.countInEight != nullptr ? s.blocks.countInEight : countsOnStack;
  Pairing pairing = p.pairing;
  Potentials potentials = p.potentials;
  TallSearching tall{p.rows,
                     {potentials.rowPotential, potentials.columnPotential, pairing.rowMate, pairing.columnMate,
                      p.tree.pathCost, p.tree.predecessor, p.tree.settled},
                     n,
                     s.blocks.on ? countInEight : nullptr,
                     s.groups,
                     0};
  int32_t startRow = 0;
  int64_t settledCount = 0;  // columns settled one by one, each about one relaxation of work
  int64_t settledBefore = 0;
  int64_t workSinceOffer = 0;
  while (pairedCount < n) {
    const int64_t settledNow = settledCount + tall.settledCount;
    offerToStop(stop, workSinceOffer, int64_t{n} * (1 + settledNow - settledBefore));
    settledBefore = settledNow;
    while (pairing.rowMate[startRow] != -1) ++startRow;
    if (s.groups.on) {
      const int32_t endColumn = searchWithPaddingGroups<L>(tall, startRow);
      countTaken(counters, Shortcut::paddingGroups);
      updatePotentialsWithGroups(tall, startRow, endColumn);
      flipPath(p.tree, startRow, endColumn, pairing);
      afterFlipWithGroups<L>(tall, endColumn);
    } else {
      const int32_t endColumn = shortestAugmentingPath<L>(p, s, startRow, countInEight, settledCount, counters);
      updatePotentials(p.tree, pairing, n, p.rows.realRows, startRow, endColumn, potentials, s.ties);
      flipPath(p.tree, startRow, endColumn, pairing);
    }
    ++pairedCount;
  }
  if (counters != nullptr && s.groups.spills > 0) counters->groupSegmentsSpilled += s.groups.spills;
}

}  // namespace searching
