#include "squareAssignment.h"

#include <cstddef>
#include <limits>
#include <stdexcept>

#include "search/copyEntries.h"
#include "search/shortcutState.h"

// The square interface: the set-up row by row over the caller's rows, then
// the searches on the same rows.  Storage is as in the method, obtained once
// per call and in its order (rowPotential, columnPotential, rowMate,
// columnMate, pathCost, predecessor, settled), plus, only when a search is to
// run and a shortcut needs it, the searches' own block (search/arena.h), at
// most an eighth of the matrix's bytes.

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// The callers only ever hand over rows of at least n entries; one pass up
// front keeps a short row from being read past its end, at no cost to the
// searches.
void checkShape(const CostMatrix& cost) {
  if (cost.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::invalid_argument("squareAssignment: more than 2^31 - 1 rows");
  const std::size_t n = cost.size();
  for (const std::vector<double>& row : cost)
    if (row.size() < n) throw std::invalid_argument("squareAssignment: a row holds fewer than n entries");
}

// From the costs themselves, not from the potentials.
double totalOfPairing(const CostMatrix& cost, int32_t n, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (int32_t i = 0; i < n; ++i) total += cost[i][rowMate[i]];
  return total;
}

}  // namespace

double squareAssignmentWith(const SolverSettings& settings, const CostMatrix& cost, std::vector<int32_t>& rowMate,
                            std::vector<int32_t>& columnMate) {
  checkShape(cost);
  const int32_t n = static_cast<int32_t>(cost.size());
  const std::size_t size = cost.size();
  const SolverCopy& copy = settings.copy;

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
  copy.squarePotentials(cost, n, rowPotential.data(), columnPotential.data());

  // New arrays, not a refill: whatever the outputs held, storage included,
  // is discarded.
  rowMate = std::vector<int32_t>(size, -1);
  columnMate = std::vector<int32_t>(size, -1);
  const int32_t pairedCount =
      copy.squareGreedyStart(cost, n, rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data());

  std::vector<double> pathCost(size, 0.0);
  std::vector<int32_t> predecessor(size, 0);
  std::vector<int32_t> settled(size, 0);
  if (pairedCount < n) {
    const CostRows rows = squareCostRows(cost.data(), n);
    const searching::SearchShape shape = searching::shapeOf(rows, copy.squareWholeNumbers(cost, n));
    const searching::SearchStorage storage =
        searching::obtainSearchStorage(searching::searchStorageBytes(shape, settings.shortcuts));
    searching::ShortcutState shortcuts = searching::placedShortcuts(storage.get(), shape, settings.shortcuts, 0, rows,
                                                                    columnPotential.data(), columnMate.data());
    SearchArguments arguments =
        searchArguments(rows, rowPotential.data(), columnPotential.data(), rowMate.data(), columnMate.data(),
                        pathCost.data(), predecessor.data(), settled.data(), pairedCount);
    arguments.shortcuts = &shortcuts;
    arguments.counters = settings.counters;
    arguments.stop = settings.stop;
    copy.runSearches(arguments);
  }

  return totalOfPairing(cost, n, rowMate);
}

double squareAssignment(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate) {
  return squareAssignmentWith(commandSolverSettings(), cost, rowMate, columnMate);
}
