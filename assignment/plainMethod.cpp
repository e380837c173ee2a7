#include "plainMethod.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>

#include "paddingCost.h"

// The shortest-augmenting-path form of the Hungarian method, one helper per
// step, every loop a plain pass in ascending index order.  The faster forms
// under search/ name the step they stand in for by the names used here.
//
// The method keeps a potential (dual value) per row and per column, so that
// the reduced cost of a cell,
//   (cost(i, j) - rowPotential[i]) - columnPotential[j],
// is never below zero for the costs that matter and zero on every pair.  Its
// steps:
//
//   row minima       each row's potential is its least cost;
//   column minima    each column's potential is its least cost less the
//                    row's potential;
//   greedy start     each row, in turn, pairs with the lowest-numbered free
//                    column whose reduced cost is below tightTolerance in
//                    absolute value, if there is one;
// then, for as long as a row is unpaired, one search from the
// lowest-numbered unpaired row (the start row), Dijkstra's shortest paths
// over the columns with the potentials held fixed:
//   start            every column's path cost is its reduced cost in the
//                    start row, no column is settled and none has a
//                    predecessor;
//   select           the cheapest unsettled column is settled (the first
//                    unsettled column is the candidate whatever it holds, and
//                    only a strictly cheaper one displaces it: ties go to the
//                    lowest index, a NaN candidate is never displaced);
//                    if it is unpaired, the search ends there (endColumn);
//   relax            otherwise every unsettled column k is offered the path
//                    through the selected column j and the row i paired
//                    with it, t = ((cost(i, k) + pathCost[j]) - u_i) - v_k,
//                    which replaces pathCost[k] (and makes j its
//                    predecessor) when pathCost[k] > t; then select again;
//   update potentials  with d = pathCost[endColumn], every settled column k
//                    but endColumn moves by delta = pathCost[k] - d, its row
//                    by -delta, and the start row by +d, so that every pair
//                    keeps a reduced cost of zero;
//   flip             along the predecessors from endColumn back to the
//                    start row, every row on the path moves one column on
//                    and the start row takes the first column.
// The total is summed from the costs of the pairs, in row order from +0.0.
//
// All arithmetic is IEEE double in the order written, each operation rounded
// on its own: the order decides the last bits of the potentials and what
// infinite or NaN costs turn into.  Every comparison is strict ("a > b",
// false whenever either side is NaN), which fixes every tie-break.

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// A pair whose reduced cost lies below this in absolute value counts as tight
// in the greedy start, so rounding in the potentials does not hide a zero.
constexpr double tightTolerance = 1e-10;

double reducedCost(const CostMatrix& cost, const std::vector<double>& rowPotential,
                   const std::vector<double>& columnPotential, int32_t i, int32_t j) {
  return (cost[i][j] - rowPotential[i]) - columnPotential[j];
}

// Rows of at least n entries (only the first n are read), at most 2^31 - 1.
void checkShape(const CostMatrix& cost) {
  if (cost.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
    throw std::invalid_argument("squareAssignment: more than 2^31 - 1 rows");
  const std::size_t n = cost.size();
  for (const std::vector<double>& row : cost)
    if (row.size() < n) throw std::invalid_argument("squareAssignment: a row holds fewer than n entries");
}

// Row minima.  Column 0 is taken whatever it holds, so a NaN there stays the
// row's potential; a NaN elsewhere is passed over.
void rowMinima(const CostMatrix& cost, int32_t n, std::vector<double>& rowPotential) {
  for (int32_t i = 0; i < n; ++i) {
    rowPotential[i] = cost[i][0];
    for (int32_t j = 1; j < n; ++j)
      if (rowPotential[i] > cost[i][j]) rowPotential[i] = cost[i][j];
  }
}

// Column minima of the costs less the row potentials, after all rows are done.
void columnMinima(const CostMatrix& cost, int32_t n, const std::vector<double>& rowPotential,
                  std::vector<double>& columnPotential) {
  for (int32_t j = 0; j < n; ++j) {
    columnPotential[j] = cost[0][j] - rowPotential[0];
    for (int32_t i = 1; i < n; ++i) {
      const double t = cost[i][j] - rowPotential[i];
      if (columnPotential[j] > t) columnPotential[j] = t;
    }
  }
}

// Returns the number of pairs made.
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

void start(const CostMatrix& cost, int32_t n, int32_t startRow, const std::vector<double>& rowPotential,
           const std::vector<double>& columnPotential, std::vector<double>& pathCost, std::vector<int32_t>& predecessor,
           std::vector<int32_t>& settled) {
  for (int32_t k = 0; k < n; ++k) {
    predecessor[k] = -1;
    settled[k] = 0;
  }
  for (int32_t k = 0; k < n; ++k) pathCost[k] = reducedCost(cost, rowPotential, columnPotential, startRow, k);
}

int32_t select(int32_t n, const std::vector<double>& pathCost, std::vector<int32_t>& settled) {
  int32_t candidate = -1;
  for (int32_t k = 0; k < n; ++k) {
    if (settled[k] != 0) continue;
    if (candidate == -1 || pathCost[candidate] > pathCost[k]) candidate = k;
  }
  settled[candidate] = 1;
  return candidate;
}

void relax(const CostMatrix& cost, int32_t n, int32_t j, const std::vector<double>& rowPotential,
           const std::vector<double>& columnPotential, const std::vector<int32_t>& columnMate,
           const std::vector<int32_t>& settled, std::vector<double>& pathCost, std::vector<int32_t>& predecessor) {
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

// One search from startRow; returns endColumn.  Each selection settles a new
// column and fewer than n columns are paired, so it ends within
// pairedCount + 1 selections whatever the costs.
int32_t search(const CostMatrix& cost, int32_t n, int32_t startRow, const std::vector<double>& rowPotential,
               const std::vector<double>& columnPotential, const std::vector<int32_t>& columnMate,
               std::vector<double>& pathCost, std::vector<int32_t>& predecessor, std::vector<int32_t>& settled) {
  start(cost, n, startRow, rowPotential, columnPotential, pathCost, predecessor, settled);
  for (;;) {
    const int32_t j = select(n, pathCost, settled);
    if (columnMate[j] == -1) return j;
    relax(cost, n, j, rowPotential, columnPotential, columnMate, settled, pathCost, predecessor);
  }
}

// columnMate is read before the flip.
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

void flip(int32_t startRow, int32_t endColumn, const std::vector<int32_t>& predecessor, std::vector<int32_t>& rowMate,
          std::vector<int32_t>& columnMate) {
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

double totalOfPairs(const CostMatrix& cost, int32_t n, const std::vector<int32_t>& rowMate) {
  double total = +0.0;
  for (int32_t i = 0; i < n; ++i) total += cost[i][rowMate[i]];
  return total;
}

}  // namespace

double plainSquareAssignment(const CostMatrix& cost, std::vector<int32_t>& rowMate, std::vector<int32_t>& columnMate) {
  checkShape(cost);
  const int32_t n = static_cast<int32_t>(cost.size());
  const std::size_t size = cost.size();

  if (n == 0) {
    // Swapping with empty arrays releases the old storage, which clear() keeps.
    std::vector<int32_t>().swap(rowMate);
    std::vector<int32_t>().swap(columnMate);
    return 0.0;
  }

  // Obtained once per call, in this order; the searches reset them in place.
  std::vector<double> rowPotential(size, 0.0);
  std::vector<double> columnPotential(size, 0.0);
  rowMinima(cost, n, rowPotential);
  columnMinima(cost, n, rowPotential, columnPotential);

  // New arrays, not a refill: whatever the outputs held is discarded.
  rowMate = std::vector<int32_t>(size, -1);
  columnMate = std::vector<int32_t>(size, -1);
  int32_t pairedCount = greedyStart(cost, n, rowPotential, columnPotential, rowMate, columnMate);

  std::vector<double> pathCost(size, 0.0);
  std::vector<int32_t> predecessor(size, 0);
  std::vector<int32_t> settled(size, 0);

  while (pairedCount < n) {
    const int32_t startRow = lowestUnpairedRow(rowMate);
    const int32_t endColumn =
        search(cost, n, startRow, rowPotential, columnPotential, columnMate, pathCost, predecessor, settled);
    updatePotentials(n, startRow, endColumn, pathCost, settled, columnMate, rowPotential, columnPotential);
    flip(startRow, endColumn, predecessor, rowMate, columnMate);
    ++pairedCount;
  }

  return totalOfPairs(cost, n, rowMate);
}

void plainRectangularAssignment(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                                double* totalCost) {
  if (rows <= 0 || columns <= 0) return;
  const int32_t n = rows >= columns ? rows : columns;
  const std::size_t size = static_cast<std::size_t>(n);

  // A template row of padding, n copies of it, then the input block over
  // the top left corner.
  const std::vector<double> templateRow(size, paddingCost);
  CostMatrix squareCost(size, templateRow);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) squareCost[i][j] = cost[i + j * rows];

  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  plainSquareAssignment(squareCost, rowMate, columnMate);

  // Padding rows are never visited, and a row paired with a padding column
  // or at exactly paddingCost is not reported.
  *totalCost = 0.0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t j = rowMate[i];
    if (j >= columns) continue;
    if (squareCost[i][j] == paddingCost) continue;
    assignmentMatrix[i + j * rows] = 1.0;
    *totalCost += squareCost[i][j];
  }
}
