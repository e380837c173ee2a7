#include "solver.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <stdexcept>

#include "search.h"
#include "solverInstructionSet.h"
#include "startPasses.h"

// The square interface: potentials and the greedy start row by row over the
// caller's rows, then the searches of search.cpp on the same rows.  Storage
// is as in the method, obtained once per call and in its order (rowPotential,
// columnPotential, rowMate, columnMate, pathCost, predecessor, settled), plus,
// only when a search is to run on a matrix of whole numbers, the storage of
// the tie shortcut (search.h), at most an eighth of the matrix's bytes.

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// The callers only ever hand over rows of at least n entries; one pass up
// front keeps a short row from being read past its end, at no cost to the
// searches.
void checkShape(const CostMatrix& cost) {
  if (cost.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::invalid_argument("optimalAssignment: more than 2^31 - 1 rows");
  const std::size_t n = cost.size();
  for (const std::vector<double>& row : cost)
    if (row.size() < n) throw std::invalid_argument("optimalAssignment: a row holds fewer than n entries");
}

// Steps 2 and 3.
template <int L>
SOLVER_INLINE void computePotentials(const CostMatrix& cost, int32_t n, double* rowPotential,
                                     double* columnPotential) {
  for (int32_t i = 0; i < n; ++i) rowPotential[i] = startpasses::rowMinimum<L>(cost[i].data(), n);
  const double* row0 = cost[0].data();
  for (int32_t j = 0; j < n; ++j) columnPotential[j] = row0[j] - rowPotential[0];
  for (int32_t i = 1; i < n; ++i)
    startpasses::lowerColumnMinima<L>(cost[i].data(), rowPotential[i], columnPotential, n);
}

// Step 5: each row takes the lowest-numbered free column whose reduced cost
// is tight; a row without one stays unpaired.  Returns the number of pairs.
template <int L>
SOLVER_INLINE int32_t greedyStart(const CostMatrix& cost, int32_t n, const double* rowPotential,
                                  const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {
  int32_t pairedCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t j =
        startpasses::firstTightFreeColumn<L>(cost[i].data(), rowPotential[i], columnPotential, columnMate, n);
    if (j == -1) continue;
    rowMate[i] = j;
    columnMate[j] = i;
    ++pairedCount;
  }
  return pairedCount;
}

template <int L>
SOLVER_INLINE bool wholeNumbersOnly(const CostMatrix& cost, int32_t n) {
  for (int32_t i = 0; i < n; ++i)
    if (!startpasses::allSmallWholeNumbers<L>(cost[i].data(), n)) return false;
  return true;
}

// One copy of the set-up passes per instruction set.
#define START_VARIANT(suffix, lanes, target)                                                                    \
  target void computePotentials##suffix(const CostMatrix& cost, int32_t n, double* rowPotential,               \
                                        double* columnPotential) {                                            \
    computePotentials<lanes>(cost, n, rowPotential, columnPotential);                                          \
  }                                                                                                            \
  target int32_t greedyStart##suffix(const CostMatrix& cost, int32_t n, const double* rowPotential,            \
                                     const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {  \
    return greedyStart<lanes>(cost, n, rowPotential, columnPotential, rowMate, columnMate);                   \
  }                                                                                                            \
  target bool wholeNumbersOnly##suffix(const CostMatrix& cost, int32_t n) { return wholeNumbersOnly<lanes>(cost, n); }

#if SOLVER_DISPATCH
START_VARIANT(Avx512, 8, SOLVER_TARGET_AVX512)
START_VARIANT(Avx2, 4, SOLVER_TARGET_AVX2)
START_VARIANT(EightLanesAvx2, 8, SOLVER_TARGET_AVX2)
#endif
#define SOLVER_TARGET_PLAIN
START_VARIANT(Plain, 1, SOLVER_TARGET_PLAIN)

#if SOLVER_DISPATCH
#define START_DISPATCH(isa, call, arguments)   \
  switch (isa) {                               \
    case SolverInstructionSet::avx512:         \
      return call##Avx512 arguments;           \
    case SolverInstructionSet::avx2:           \
      return call##Avx2 arguments;             \
    case SolverInstructionSet::avx512LanesOnAvx2: \
      return call##EightLanesAvx2 arguments;   \
    case SolverInstructionSet::plain:          \
      break;                                   \
  }                                            \
  return call##Plain arguments
#else
#define START_DISPATCH(isa, call, arguments) return static_cast<void>(isa), call##Plain arguments
#endif

void computePotentialsWith(SolverInstructionSet isa, const CostMatrix& cost, int32_t n, double* rowPotential,
                           double* columnPotential) {
  START_DISPATCH(isa, computePotentials, (cost, n, rowPotential, columnPotential));
}

int32_t greedyStartWith(SolverInstructionSet isa, const CostMatrix& cost, int32_t n, const double* rowPotential,
                        const double* columnPotential, int32_t* rowMate, int32_t* columnMate) {
  START_DISPATCH(isa, greedyStart, (cost, n, rowPotential, columnPotential, rowMate, columnMate));
}

bool wholeNumbersOnlyWith(SolverInstructionSet isa, const CostMatrix& cost, int32_t n) {
  START_DISPATCH(isa, wholeNumbersOnly, (cost, n));
}

// From the costs themselves, not from the potentials.
double totalOfPairing(const CostMatrix& cost, int32_t n, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (int32_t i = 0; i < n; ++i) total += cost[i][rowMate[i]];
  return total;
}

double solve(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate,
             SolverInstructionSet isa) {
  checkShape(cost);
  const int32_t n = static_cast<int32_t>(cost.size());
  const std::size_t size = cost.size();

  if (n == 0) {
    // Swapping with empty arrays releases the old storage, which clear() keeps.
    std::vector<int32_t>().swap(rowMate);
    std::vector<int32_t>().swap(columnMate);
    return 0.0;
  }

  // All storage is obtained here, once per call and in this order; the
  // searches only reset it in place.
  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  computePotentialsWith(isa, cost, n, rowPotential.data(), columnPotential.data());

  // New arrays, not a refill: whatever the outputs held, storage included,
  // is discarded.
  rowMate = std::vector<int32_t>(size, -1);
  columnMate = std::vector<int32_t>(size, -1);
  const int32_t pairedCount =
      greedyStartWith(isa, cost, n, rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data());

  std::vector<double> pathCost(size, 0.0);
  std::vector<int32_t> predecessor(size, 0);
  std::vector<int32_t> settled(size, 0);
  if (pairedCount < n) {
    const bool wholeNumbers = wholeNumbersOnlyWith(isa, cost, n);
    const SearchScratch scratch = obtainSearchScratch(searchScratchBytes(n, n, n, wholeNumbers));
    const CostRows rows{cost.data(), nullptr, n, n, n};
    const SolverArrays arrays{rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data(),
                              pathCost.data(),     predecessor.data(),     settled.data()};
    searchAll(rows, arrays, pairedCount, wholeNumbers, static_cast<uint64_t*>(scratch.get()), isa);
  }

  return totalOfPairing(cost, n, rowMate);
}

}  // namespace

double optimalAssignment(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate) {
  return solve(cost, rowMate, columnMate, bestSolverInstructionSet());
}

double optimalAssignmentUsing(SolverInstructionSet isa, const CostMatrix& cost, std::vector<int32_t>& rowMate,
                              std::vector<int32_t>& columnMate) {
  if (!solverInstructionSetRuns(isa))
    throw std::invalid_argument("optimalAssignment: this processor lacks that instruction set");
  return solve(cost, rowMate, columnMate, isa);
}
