#include "exactSearches.h"

#include <cstddef>
#include <limits>

#include "paddingCost.h"
#include "solverCopy.h"

// The searches themselves are in exactSearchPasses.h, with the argument that
// they make the method's decisions; what is here is their storage, the case
// of one real column once it is paired, and the entry.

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

namespace {

// The exact searches (exactSearchPasses.h) with one real column, once it is
// paired (the greedy start pairs it: its least reduced cost is zero): column
// 0 is below the padding level g or the search ends at firstFree at once;
// below it, it is selected, its row relaxes the padding columns, and then
// the search ends at firstFree with d = g, through column 0 when its row
// took g.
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

int32_t solveTallExact(const SolverCopy& copy, const ExactTallProblem& problem, int32_t pairedCount,
                       ExactTallStorage& storage, TallCounters* counters, const StopRequest& stop) {
  if (problem.columns == 1 && problem.columnMate[0] != -1)
    return oneColumnSearches(problem, pairedCount, counters, stop);
  return copy.tallExactSearches(problem, pairedCount, storage, counters, stop);
}
