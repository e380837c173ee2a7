#include "referenceSolver.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

// The solver written out step by step, one helper per step and every loop a
// plain pass over all n columns, as the method describes it.  It is the
// yardstick for assignment/solver.cpp, which must give the same rowMate,
// columnMate and total, bit for bit, on every matrix.
//
// Dual values are kept so that the reduced cost of a pair,
//   (cost(i, j) - rowPotential[i]) - columnPotential[j],
// is never negative for the costs that matter, and zero on every paired cell.
// All arithmetic is plain IEEE double in the order written: the order decides
// the last bits of the potentials and what infinite or NaN costs turn into.
// Every loop runs in ascending index order, and every comparison is a strict
// "a > b", which is false whenever either side is NaN.

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// A pair whose reduced cost lies below this in absolute value counts as tight
// in the greedy start, so rounding in the potentials does not hide a zero.
constexpr double tightTolerance = 1e-10;

double reducedCost(const CostMatrix& cost, const std::vector<double>& rowPotential,
                   const std::vector<double>& columnPotential, int32_t i, int32_t j) {
  return (cost[i][j] - rowPotential[i]) - columnPotential[j];
}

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

// Row minima.  Column 0 is taken whatever it holds, so a NaN there stays the
// row's potential; a NaN elsewhere is passed over.
void computeRowPotentials(const CostMatrix& cost, int32_t n, std::vector<double>& rowPotential) {
  for (int32_t i = 0; i < n; ++i) {
    rowPotential[i] = cost[i][0];
    for (int32_t j = 1; j < n; ++j)
      if (rowPotential[i] > cost[i][j]) rowPotential[i] = cost[i][j];
  }
}

// Column minima of the costs less the row potentials, after all rows are done.
void computeColumnPotentials(const CostMatrix& cost, int32_t n, const std::vector<double>& rowPotential,
                             std::vector<double>& columnPotential) {
  for (int32_t j = 0; j < n; ++j) {
    columnPotential[j] = cost[0][j] - rowPotential[0];
    for (int32_t i = 1; i < n; ++i) {
      const double t = cost[i][j] - rowPotential[i];
      if (columnPotential[j] > t) columnPotential[j] = t;
    }
  }
}

// Pairs each row with the lowest-numbered free column whose reduced cost is
// tight; a row without one stays unpaired.  Returns the number of pairs made.
int32_t greedyStart(const CostMatrix& cost, int32_t n, const std::vector<double>& rowPotential,
                    const std::vector<double>& columnPotential, std::vector<int32_t>& rowMate,
                    std::vector<int32_t>& columnMate) {
  int32_t pairedCount = 0;
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      if (columnMate[j] != -1) continue;
      if (tightTolerance > std::fabs(reducedCost(cost, rowPotential, columnPotential, i, j))) {
        rowMate[i] = j;
        columnMate[j] = i;
        ++pairedCount;
        break;
      }
    }
  }
  return pairedCount;
}

// Scanned from row 0 every time; the caller guarantees that one exists.
int32_t lowestUnpairedRow(const std::vector<int32_t>& rowMate) {
  int32_t i = 0;
  while (rowMate[i] != -1) ++i;
  return i;
}

// The cheapest unsettled column.  The first unsettled column is the candidate
// whatever its value, and only a strictly cheaper one displaces it: a tie goes
// to the lowest index, a NaN candidate is never displaced and a NaN column
// never displaces one.
int32_t cheapestUnsettledColumn(int32_t n, const std::vector<double>& pathCost, const std::vector<int32_t>& settled) {
  int32_t candidate = -1;
  for (int32_t k = 0; k < n; ++k) {
    if (settled[k] != 0) continue;
    if (candidate == -1 || pathCost[candidate] > pathCost[k]) candidate = k;
  }
  return candidate;
}

// Dijkstra over the columns for the cheapest alternating path from startRow to
// an unpaired column, with the potentials held fixed.  Fills pathCost,
// predecessor and settled in place (no storage is obtained) and returns the
// unpaired column where the path ends.  Termination does not depend on the
// values: each selection settles a new column, and fewer than n columns are
// paired, so an unpaired one is reached within pairedCount + 1 selections.
int32_t shortestAugmentingPath(const CostMatrix& cost, int32_t n, int32_t startRow,
                               const std::vector<double>& rowPotential, const std::vector<double>& columnPotential,
                               const std::vector<int32_t>& columnMate, std::vector<double>& pathCost,
                               std::vector<int32_t>& predecessor, std::vector<int32_t>& settled) {
  for (int32_t k = 0; k < n; ++k) {
    predecessor[k] = -1;
    settled[k] = 0;
  }
  for (int32_t k = 0; k < n; ++k) pathCost[k] = reducedCost(cost, rowPotential, columnPotential, startRow, k);

  for (;;) {
    const int32_t j = cheapestUnsettledColumn(n, pathCost, settled);
    settled[j] = 1;
    if (columnMate[j] == -1) return j;

    // Extend every path through column j and the row paired with it.  Strict
    // comparison: a path of equal cost never replaces the one found first.
    const int32_t i = columnMate[j];
    for (int32_t k = 0; k < n; ++k) {
      if (settled[k] != 0) continue;
      const double t = ((cost[i][k] + pathCost[j]) - rowPotential[i]) - columnPotential[k];
      if (pathCost[k] > t) {
        pathCost[k] = t;
        predecessor[k] = j;
      }
    }
  }
}

// Keeps the reduced costs of all paired cells at zero once the path is
// flipped.  Only the settled columns other than endColumn, the rows paired
// with them (read from columnMate before the flip) and startRow change.
void updatePotentials(int32_t n, int32_t startRow, int32_t endColumn, const std::vector<double>& pathCost,
                      const std::vector<int32_t>& settled, const std::vector<int32_t>& columnMate,
                      std::vector<double>& rowPotential, std::vector<double>& columnPotential) {
  const double d = pathCost[endColumn];
  for (int32_t k = 0; k < n; ++k) {
    if (settled[k] != 1 || k == endColumn) continue;
    const double delta = pathCost[k] - d;
    columnPotential[k] = columnPotential[k] + delta;
    rowPotential[columnMate[k]] = rowPotential[columnMate[k]] - delta;
  }
  rowPotential[startRow] = rowPotential[startRow] + d;
}

// Walks the path back from endColumn: every row on it moves one column further
// along, and startRow takes the first column of the path.
void flipPath(int32_t startRow, int32_t endColumn, const std::vector<int32_t>& predecessor,
              std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate) {
  int32_t j = endColumn;
  while (predecessor[j] >= 0) {
    const int32_t p = predecessor[j];
    columnMate[j] = columnMate[p];
    rowMate[columnMate[j]] = j;
    j = p;
  }
  columnMate[j] = startRow;
  rowMate[startRow] = j;
}

// From the costs themselves, not from the potentials.
double totalOfPairing(const CostMatrix& cost, int32_t n, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (int32_t i = 0; i < n; ++i) total += cost[i][rowMate[i]];
  return total;
}

}  // namespace

double referenceOptimalAssignment(const CostMatrix& cost, std::vector<int32_t>& rowMate,
                                  std::vector<int32_t>& columnMate) {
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
  // searches below only reset it in place.
  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  computeRowPotentials(cost, n, rowPotential);
  computeColumnPotentials(cost, n, rowPotential, columnPotential);

  // New arrays, not a refill: whatever the outputs held, storage included,
  // is discarded.
  rowMate = std::vector<int32_t>(size, -1);
  columnMate = std::vector<int32_t>(size, -1);
  int32_t pairedCount = greedyStart(cost, n, rowPotential, columnPotential, rowMate, columnMate);

  std::vector<double> pathCost(size, 0.0);
  std::vector<int32_t> predecessor(size, 0);
  std::vector<int32_t> settled(size, 0);

  while (pairedCount < n) {
    const int32_t startRow = lowestUnpairedRow(rowMate);
    const int32_t endColumn = shortestAugmentingPath(cost, n, startRow, rowPotential, columnPotential, columnMate,
                                                     pathCost, predecessor, settled);
    updatePotentials(n, startRow, endColumn, pathCost, settled, columnMate, rowPotential, columnPotential);
    flipPath(startRow, endColumn, predecessor, rowMate, columnMate);
    ++pairedCount;
  }

  return totalOfPairing(cost, n, rowMate);
}
