#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "copyTargets.h"
#include "exactSearches.h"
#include "keyPasses.h"
#include "lanes.h"
#include "paddingCost.h"
#include "search/selection.h"
#include "search/wholeNumbers.h"
#include "stopRequest.h"

// The passes of the exact searches (exactSearches.h), instantiated in each
// copy of the solver's passes (search/copyEntries.h).
//
// The method's searches on a tall matrix (M rows, N < M real columns and
// M - N padding columns costing paddingCost in every row) whose costs are all
// whole numbers within wholeNumberLimit = 2^48.
//
// Exactness.  paddingCost = 1e8 is such a whole number too, so the argument
// of the tie shortcut (search/tieLevels.h) holds for the padded square: every sum
// and difference the method forms is exact, and between searches
//   (a) every reduced cost (cost - rowPotential) - columnPotential is >= 0,
//       and 0 on every pair;
//   (b) relaxing through a settled column of path cost m gives
//       t = m + (a reduced cost) >= m.
// The state after the greedy start gives every padding column the potential
// of the column minima, one value vPad.
//
// One potential for every padding column, always.  In a search all padding
// columns start at (paddingCost - u_s) - vPad, and a relaxation through a
// row i gives all of them ((paddingCost + m) - u_i) - vPad: they share one
// path cost g and one predecessor until one of them is settled.  The first
// padding column is selected when every unsettled real column costs more
// than g (a real column at g has the lower index and goes first); from then
// on, by (b), no path cost falls below g, so every padding column that is
// settled is settled at g.  While an unpaired padding column is unsettled
// (at g) every later selection is at g and the search ends at d = g: the
// settled padding columns have delta g - d = 0.  Otherwise (every padding
// column paired, a real one not) all of them are settled at g before the
// search goes on over the real columns, and all get the same delta.  Either
// way they keep one potential, vPad.
//
// The padding level.  When every real column is paired, the only unpaired
// columns are padding columns, all at g.  Once no unsettled column costs
// less than g, the search ends at g by (b), and as selections at g go in
// index order, the end column is the lowest-numbered unpaired padding
// column (firstFree below), whatever the selections at g before it did,
// real columns at g included: those settle columns
// at g (delta 0: their potentials and their rows' stay as they are), and
// their relaxations give t >= g, which lowers no path cost to below g and
// changes no path cost or predecessor that is read afterwards (the end
// column keeps g and the padding columns' predecessor; the potential update
// and the flip read only settled columns, and the next search writes every
// path cost and predecessor anew).  So the search ends at firstFree as soon
// as the selection would take a padding column, and the level's work is left
// out.  A delta of 0 leaves a potential as it was but may turn -0.0 into
// +0.0; a zero's sign changes no comparison and no result that is not itself
// zero, so every later decision is the same.
//
// While a real column is unpaired, one may come to g during the selections
// at g and end the search there, so those selections are made as the method
// makes them: the paired padding columns in index order (they are exactly
// the columns before firstFree: the greedy start pairs the first ones, and a
// search that ends on a padding column ends on firstFree), each relaxing
// its row's real columns, and every real column that comes to g selected as
// soon as it does.  A padding column's own relaxation of the padding columns
// gives t = g + (a reduced cost) >= g and changes nothing.  Its predecessor,
// read by the flip when the path passes through it, is the padding columns'
// one.  When the walk has settled every padding column, the selections go
// on over the real columns alone, and the padding columns' potentials and
// their rows' all move by the one delta g - d.
//
// The path costs of the real columns are kept as "keys": a settled column's
// key is NaN, which no comparison takes, so one pass over the real columns
// relaxes the unsettled ones and finds the cheapest of them (lowest index
// among equals, as the method's scan).

namespace tallexact {

using namespace lanes;

using searching::addLanes;
using searching::Cheapest;
using searching::CheapestLanes;
using searching::noColumn;
using searching::noColumns;
using searching::offerLanes;
using tallkeys::gatherRow;
using tallkeys::notAKey;
using tallkeys::relaxKeys;
using tallkeys::startKeys;

template <int L>
COPY_INLINE int32_t exactSearches(const ExactTallProblem& problem, int32_t pairedCount, ExactTallStorage& storage,
                                    TallCounters* counters, const StopRequest& stop) {
  const int32_t n = problem.rows;
  const int32_t columns = problem.columns;
  const double* block = problem.cost;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  double* key = storage.key.data();
  int32_t* predecessor = storage.predecessor.data();
  double* settledCost = storage.settledCost.data();
  int32_t* settledColumn = storage.settledColumn.data();
  double* rowBuffer = storage.row.data();
  // A row-major block holds the row as the passes read it; a column-major
  // one has it gathered.
  auto rowOf = [&](int32_t i) COPY_LAMBDA {
    return problem.rowMajor ? block + static_cast<std::ptrdiff_t>(i) * columns : gatherRow(block, n, columns, i, rowBuffer);
  };

  double vPad = v[columns];
  int32_t unpairedReal = 0;
  for (int32_t k = 0; k < columns; ++k) unpairedReal += columnMate[k] == -1 ? 1 : 0;
  int32_t firstFree = columns;
  while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;

  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t lastWork = 0;
  while (pairedCount < n) {
    offerToStop(stop, workSinceOffer, lastWork);
    while (rowMate[startRow] != -1) ++startRow;
    const int32_t s = startRow;
    Cheapest best = startKeys<L>(rowOf(s), u[s], v, key, predecessor, columns);
    double g = (paddingCost - u[s]) - vPad;
    int32_t paddingPredecessor = -1;
    int32_t settledCount = 0;
    int32_t walk = columns;       // the next paired padding column at the level, while a real one is unpaired
    bool paddingSettled = false;  // every padding column settled at the level, which is then g
    int32_t endColumn;
    double d;
    for (;;) {
      // A real column below the padding level, or at it while a real column
      // is unpaired (or any, once every padding column is settled): the
      // method takes it.  At the level with every real column paired, the
      // search ends there (below).
      if (best.index >= 0 && (paddingSettled || best.value < g || (unpairedReal > 0 && best.value == g))) {
        const int32_t j = best.index;
        const double m = best.value;
        key[j] = notAKey;
        settledColumn[settledCount] = j;
        settledCost[settledCount] = m;
        ++settledCount;
        if (columnMate[j] == -1) {
          endColumn = j;
          d = m;
          break;
        }
        const int32_t i = columnMate[j];
        const double ui = u[i];
        best = relaxKeys<L>(rowOf(i), m, ui, v, key, predecessor, j, columns);
        if (!paddingSettled) {
          const double t = ((paddingCost + m) - ui) - vPad;
          if (g > t) {
            g = t;
            paddingPredecessor = j;
          }
        }
        continue;
      }
      if (unpairedReal == 0 || (walk == firstFree && firstFree < n)) {
        endColumn = firstFree;
        d = g;
        if (counters) ++counters->levelEnds;
        break;
      }
      // A real column is unpaired: the next padding column at the level.
      // When every padding column is paired, all of them are settled at g
      // and the search goes on over the real columns.
      const int32_t i = columnMate[walk];
      best = relaxKeys<L>(rowOf(i), g, u[i], v, key, predecessor, walk, columns);
      ++walk;
      if (counters) ++counters->levelWalkSteps;
      if (walk == n) paddingSettled = true;
    }
    lastWork = int64_t{columns} * (1 + settledCount) + (walk - columns);
    if (counters) {
      ++counters->searches;
      ++counters->exactSearches;
      counters->realSelections += settledCount;
    }

    // The potentials of the settled columns but the end column and of their
    // rows (mates before the flip), then of the start row.  The padding
    // columns settled at the level have delta g - d: 0 when the search ended
    // there, else the same for all of them, which keeps their one potential.
    for (int32_t q = 0; q < settledCount; ++q) {
      const int32_t k = settledColumn[q];
      if (k == endColumn) continue;
      const double delta = settledCost[q] - d;
      v[k] = v[k] + delta;
      const int32_t i = columnMate[k];
      u[i] = u[i] - delta;
    }
    if (paddingSettled) {
      const double delta = g - d;
      for (int32_t k = columns; k < n; ++k) {
        v[k] = v[k] + delta;
        const int32_t i = columnMate[k];
        u[i] = u[i] - delta;
      }
      vPad = v[columns];
      if (counters) ++counters->paddingLevelMoves;
    }
    u[s] = u[s] + d;

    // The flip: every row on the path moves one column further along it.
    int32_t j = endColumn;
    for (;;) {
      const int32_t p = j < columns ? predecessor[j] : paddingPredecessor;
      if (p < 0) break;
      columnMate[j] = columnMate[p];
      rowMate[columnMate[j]] = j;
      j = p;
    }
    columnMate[j] = s;
    rowMate[s] = j;
    ++pairedCount;
    if (endColumn < columns) {
      --unpairedReal;
    } else {
      while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
    }
  }
  return pairedCount;
}

// Whether every one of count costs is a whole number within
// wholeNumberLimit (search/wholeNumbers.h).
template <int L>
COPY_INLINE bool smallWholeNumbers(const double* x, int64_t count) {
  return allLanesSmallWholeNumbers<L>(x, count);
}

}  // namespace tallexact
