#pragma once

// Whole-number matrices: the tie shortcut.  Internal to search.cpp.

#include <cstdint>

#include "searchPaddingRows.h"
#include "searchState.h"

namespace searching {

// The tie shortcut of whole-number matrices
//
// Exactness.  Let every cost, padding included, be a whole number of
// magnitude at most L = wholeNumberLimit = 2^48.  While every operation so
// far was exact, the potentials satisfy, as in exact arithmetic,
//   (a) cost(i, j) - rowPotential[i] - columnPotential[j] >= 0 for every cell
//       (the greedy start accepts only exact zeros, since reduced costs are
//       whole numbers), with equality on every pair;
//   (b) row potentials never fall and column potentials never rise (every
//       delta is pathCost[k] - d <= 0, and d >= 0);
//   (c) an unpaired column keeps the potential step 3 gave it: only settled
//       columns other than the end column change, and those are paired.
// Step 2 gives rowPotential in [-L, L], step 3 columnPotential in [-2L, 2L].
// While a search runs some column j is unpaired, so by (a) and (c) every
// rowPotential[i] <= cost(i, j) - columnPotential[j] <= 3L, and a paired
// column's potential, cost minus its row's potential, is >= -4L.  Reduced
// costs therefore lie in [0, 6L]; a path cost starts as one and only ever
// falls, to no less than the least path cost, so path costs and d lie in
// [0, 6L].  Every intermediate of
//   ((cost + pathCost) - rowPotential) - columnPotential,
// of (cost - rowPotential) - columnPotential and of the updates
// columnPotential + delta, rowPotential - delta, rowPotential + d stays
// within 12L = 3 * 2^50 < 2^53 in magnitude: all are whole numbers that a
// double holds exactly, so the next operation is exact too, and by induction
// all of them are.  Past L (a cost of 2^48 + 1 or more in magnitude) the
// shortcut is not used.
//
// The shortcut.  With exact arithmetic and (a), relaxing through a column of
// path cost m gives t = m + (reduced cost) >= m, so once m is the least path
// cost of the unsettled columns, no path cost falls below m again in this
// search.  If an unpaired column has path cost m at that moment, it stays
// unsettled at m until it is selected, so the search ends at this level m:
// every further selection is the lowest-numbered unsettled column at m.
// Columns that a relaxation lowers to a value above m are never selected
// before the end, and the method reads the path cost and predecessor only of
// settled columns after a search (potentials, flip) and rewrites all of them
// at the start of the next, so those relaxations can be left out: from then
// on only the columns whose t equals m, those of zero reduced cost in the
// relaxed row, are updated, exactly as the method updates them.  The columns
// at m are kept as bits, the lowest first.
//
// Rows' zero reduced costs are recorded (at most `capacity` columns a row)
// the first time the row is relaxed this way, and used for as long as the
// potentials they were found with are unchanged: a record is dropped when its
// row's potential changes, and all are dropped when any column's potential
// changes (the epoch advances).  A changed potential is one whose delta is
// not zero; a zero delta leaves the value, as a number, as it was.

// The last level of a search under the tie shortcut

// The marks are looked for from the word lowWord on; a mark made below it
// moves it back.
inline void markedBelow(int32_t& lowWord, int32_t column) {
  if (column >= 0 && (column >> 6) < lowWord) lowWord = column >> 6;
}

// The lowest marked column at or after the word lowWord, taken off the
// marks.
inline int32_t takeLowestMarked(uint64_t* level, int32_t& lowWord) {
  while (level[lowWord] == 0) ++lowWord;
  const int32_t column = lowWord * 64 + __builtin_ctzll(level[lowWord]);
  level[lowWord] &= level[lowWord] - 1;
  return column;
}

// Makes row i's record of zero reduced costs current, if it is worth it: a
// record is made the second time a row is relaxed this way with the same
// potentials (the epoch and the row's potential unchanged), since the first
// time it may well be the last.  Returns whether the record holds.
template <int L>
SOLVER_INLINE bool refreshRecord(Searching& s, int32_t i) {
  TieRecords& r = s.records;
  if (r.epochOf[i] != r.epoch || r.count[i] == -1) {
    r.count[i] = -3;
    r.epochOf[i] = r.epoch;
    return false;
  }
  if (r.count[i] == -3) {
    const SolverArrays& a = s.arrays;
    const int32_t found = zeroReducedCostColumns<L>(rowOf(s.rows, i), a.rowPotential[i], a.columnPotential, s.n,
                                                    r.columns + static_cast<std::ptrdiff_t>(i) * r.capacity,
                                                    r.capacity);
    r.count[i] = found < 0 ? -2 : found;
  }
  return r.count[i] >= 0;
}

// The relaxation through the row of column j at level m: only columns whose
// t is m are updated, and they are marked.  Returns the lowest column marked
// (or -1).
template <int L>
SOLVER_INLINE int32_t relaxOnLevel(Searching& s, int32_t j, double m, RelaxationMemo& memo) {
  const SolverArrays& a = s.arrays;
  const int32_t i = a.columnMate[j];
  const double u = a.rowPotential[i];
  const int32_t n = s.n;
  uint64_t* level = s.records.level;
  if (i >= s.rows.realRows) {
    if (seen(memo, u, m)) return -1;
    remember(memo, u, m);
  } else if (s.records.capacity > 0 && refreshRecord<L>(s, i)) {
    const int32_t count = s.records.count[i];
    {
      // The record holds every column of zero reduced cost in row i, so t
      // is m for each of them and above m for every other column.
      const CostRow row = rowOf(s.rows, i);
      const int32_t* columns = s.records.columns + static_cast<std::ptrdiff_t>(i) * s.records.capacity;
      int32_t lowest = -1;
      for (int32_t c = 0; c < count; ++c) {
        const int32_t k = columns[c];
        if (a.settled[k] != 0) continue;
        const double t = ((costAt(row, k) + m) - u) - a.columnPotential[k];
        if (a.pathCost[k] > t && t == m) {
          a.pathCost[k] = t;
          a.predecessor[k] = j;
          level[k >> 6] |= uint64_t{1} << (k & 63);
          if (lowest == -1 || k < lowest) lowest = k;
        }
      }
      return lowest;
    }
  }
  // No record: look at every column.  The lowest word that may have gained a
  // mark is then simply the first.
  const CostRow row = rowOf(s.rows, i);
  if (s.tiles.on) {
    const double* least = i < s.rows.realRows ? leastCosts<L>(s.tiles, row, i, n) : nullptr;
    relaxAtLevelTiles<L>(s.tiles, row, least, m, u, j, a.columnPotential, n, a.pathCost, a.predecessor, a.settled,
                         s.settledInEight, level);
    return 0;
  }
  relaxAtLevel<L>(row, m, u, j, a.columnPotential, n, a.pathCost, a.predecessor, a.settled, s.settledInEight,
                  level);
  return 0;
}

// The rest of a search from the selection of column j (settled, paired) at
// the least path cost m, with an unpaired column at m and every unsettled
// column at m marked: returns the column the method ends the search at.
template <int L>
SOLVER_INLINE int32_t endOnLevel(Searching& s, int32_t j, double m, RelaxationMemo& memo) {
  const SolverArrays& a = s.arrays;
  uint64_t* level = s.records.level;
  int32_t lowWord = 0;
  int32_t current = j;
  for (;;) {
    markedBelow(lowWord, relaxOnLevel<L>(s, current, m, memo));
    current = takeLowestMarked(level, lowWord);
    settle(s, current);
    if (a.columnMate[current] == -1) return current;
  }
}

// When the tie shortcut applies is looked at once a level has held this many
// selections, and again at twice as many, and so on: levels with few ties
// are left alone, and the looks cost a pass over the columns now and then.
constexpr int32_t firstLookAtLevel = 8;

}  // namespace searching
