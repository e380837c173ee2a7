#include "exactSearches.h"

#include <cstddef>
#include <limits>

#include "keyPasses.h"
#include "paddingCost.h"
#include "search.h"
#include "solverInstructionSet.h"
#include "solverLanes.h"

// The method's searches on a tall matrix (M rows, N < M real columns and
// M - N padding columns costing paddingCost in every row) whose costs are all
// whole numbers within wholeNumberLimit = 2^48.
//
// Exactness.  paddingCost = 1e8 is such a whole number too, so the argument
// of the tie shortcut (searchTies.h) holds for the padded square: every sum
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

namespace {

using solverlanes::Cheapest;
using tallkeys::gatherRow;
using tallkeys::notAKey;
using tallkeys::relaxKeys;
using tallkeys::startKeys;

template <int L>
SOLVER_INLINE int32_t exactSearches(const ExactTallProblem& problem, int32_t pairedCount, ExactTallStorage& storage,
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
  auto rowOf = [&](int32_t i) { return gatherRow(block, n, columns, i, rowBuffer); };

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
// wholeNumberLimit, as isSmallWholeNumber (search.h) tells for one; lanes
// four blocks at a time.
template <int L>
SOLVER_INLINE bool smallWholeNumbers(const double* x, int64_t count) {
  using namespace solverlanes;
  int64_t k = 0;
  if constexpr (L > 1) {
    const Doubles<L> limit = splat<L>(wholeNumberLimit);
    const Doubles<L> rounder = splat<L>(6755399441055744.0);  // as in isSmallWholeNumber
    const Doubles<L> zero = splat<L>(0.0);
    // Not a small whole number: too large, or changed by the rounding (NaN
    // included, which every comparison but != leaves out).
    auto notWhole = [&](int64_t at) SOLVER_LAMBDA {
      const Doubles<L> c = loadDoubles<L>(x + at);
      const Doubles<L> magnitude = c < zero ? -c : c;
      return (magnitude > limit) | (((c + rounder) - rounder) != c);
    };
    for (; k + 4 * L <= count; k += 4 * L)
      if (anyLane<L>((notWhole(k) | notWhole(k + L)) | (notWhole(k + 2 * L) | notWhole(k + 3 * L)))) return false;
  }
  for (; k < count; ++k)
    if (!isSmallWholeNumber(x[k])) return false;
  return true;
}

#define EXACT_VARIANT(suffix, lanes, target)                                                                         \
  target int32_t exactSearches##suffix(const ExactTallProblem& problem, int32_t pairedCount,                         \
                                       ExactTallStorage& storage, TallCounters* counters, const StopRequest& stop) { \
    return exactSearches<lanes>(problem, pairedCount, storage, counters, stop);                                      \
  }                                                                                                                  \
  target bool smallWholeNumbers##suffix(const double* x, int64_t count) { return smallWholeNumbers<lanes>(x, count); }

#if SOLVER_DISPATCH
EXACT_VARIANT(Avx512, 8, SOLVER_TARGET_AVX512)
EXACT_VARIANT(Avx2, 4, SOLVER_TARGET_AVX2)
EXACT_VARIANT(EightLanesAvx2, 8, SOLVER_TARGET_AVX2)
#endif
#define SOLVER_TARGET_PLAIN
EXACT_VARIANT(Plain, 1, SOLVER_TARGET_PLAIN)

}  // namespace

ExactTallStorage obtainExactTallStorage(int32_t columns) {
  const std::size_t N = static_cast<std::size_t>(columns);
  ExactTallStorage s;
  s.key.resize(N);
  s.predecessor.resize(N);
  s.settledCost.resize(N);
  s.settledColumn.resize(N);
  s.row.resize(N);
  return s;
}

double exactTallStorageBytes(double columns) { return columns * (3.0 * sizeof(double) + 2.0 * sizeof(int32_t)); }

bool allSmallWholeNumbersWith(SolverInstructionSet isa, const double* cost, int64_t count) {
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      return smallWholeNumbersAvx512(cost, count);
    case SolverInstructionSet::avx2:
      return smallWholeNumbersAvx2(cost, count);
    case SolverInstructionSet::avx512LanesOnAvx2:
      return smallWholeNumbersEightLanesAvx2(cost, count);
#endif
    default:
      return smallWholeNumbersPlain(cost, count);
  }
}

namespace {

// The searches above with one real column, once it is paired (the greedy
// start pairs it: its least reduced cost is zero): column 0 is below the
// padding level g or the search ends at firstFree at once; below it, it is
// selected, its row relaxes the padding columns, and then the search ends
// at firstFree with d = g, through column 0 when its row took g.
int32_t oneColumnSearches(const ExactTallProblem& problem, int32_t pairedCount, TallCounters* counters,
                          const StopRequest& stop) {
  const int32_t n = problem.rows;
  const double* c = problem.cost;
  double* u = problem.rowPotential;
  double* v = problem.columnPotential;
  int32_t* rowMate = problem.rowMate;
  int32_t* columnMate = problem.columnMate;
  const double vPad = v[1];
  double v0 = v[0];
  int32_t firstFree = 1;
  while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
  int32_t startRow = 0;
  int64_t workSinceOffer = 0;
  int64_t selections = 0;
  const int32_t first = pairedCount;
  while (pairedCount < n) {
    offerToStop(stop, workSinceOffer, 2);
    while (rowMate[startRow] != -1) ++startRow;
    const int32_t s = startRow;
    const double us = u[s];
    const double key0 = (c[s] - us) - v0;
    double g = (paddingCost - us) - vPad;
    const int32_t end = firstFree;
    if (key0 < g) {
      ++selections;
      const int32_t r = columnMate[0];
      const double t = ((paddingCost + key0) - u[r]) - vPad;
      const bool through = g > t;
      if (through) g = t;
      const double delta = key0 - g;
      v0 = v0 + delta;
      u[r] = u[r] - delta;
      u[s] = u[s] + g;
      if (through) {
        columnMate[end] = r;
        rowMate[r] = end;
        columnMate[0] = s;
        rowMate[s] = 0;
      } else {
        columnMate[end] = s;
        rowMate[s] = end;
      }
    } else {
      u[s] = u[s] + g;
      columnMate[end] = s;
      rowMate[s] = end;
    }
    ++pairedCount;
    while (firstFree < n && columnMate[firstFree] != -1) ++firstFree;
  }
  v[0] = v0;
  if (counters) {
    counters->searches += pairedCount - first;
    counters->exactSearches += pairedCount - first;
    counters->levelEnds += pairedCount - first;
    counters->realSelections += selections;
  }
  return pairedCount;
}

}  // namespace

int32_t solveTallExact(SolverInstructionSet isa, const ExactTallProblem& problem, int32_t pairedCount,
                       ExactTallStorage& storage, TallCounters* counters, const StopRequest& stop) {
  if (problem.columns == 1 && problem.columnMate[0] != -1)
    return oneColumnSearches(problem, pairedCount, counters, stop);
  switch (isa) {
#if SOLVER_DISPATCH
    case SolverInstructionSet::avx512:
      return exactSearchesAvx512(problem, pairedCount, storage, counters, stop);
    case SolverInstructionSet::avx2:
      return exactSearchesAvx2(problem, pairedCount, storage, counters, stop);
    case SolverInstructionSet::avx512LanesOnAvx2:
      return exactSearchesEightLanesAvx2(problem, pairedCount, storage, counters, stop);
#endif
    default:
      return exactSearchesPlain(problem, pairedCount, storage, counters, stop);
  }
}
