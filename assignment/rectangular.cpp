#include "rectangular.h"

#include <cstddef>
#include <vector>

#include "solver.h"

namespace {

using CostMatrix = std::vector<std::vector<double>>;

// n rows of n cells: the input block in the top left corner, paddingCost
// everywhere else (the last n - rows rows, or the last n - columns columns).
// The rows are copies of one template row of padding, released on return.
CostMatrix buildSquareCost(const double* cost, int32_t rows, int32_t columns, int32_t n) {
  const std::size_t size = static_cast<std::size_t>(static_cast<int64_t>(n));
  const std::vector<double> templateRow(size, paddingCost);
  CostMatrix squareCost(size, templateRow);

  for (int32_t i = 0; i < rows; ++i) {
    // Element (i, j) lies at i + j * rows.  The running position is advanced
    // only before it is used, so it never passes the last element and stays
    // within 32 bits for every matrix below 2^31 elements.
    std::vector<double>& row = squareCost[i];
    int32_t position = i;
    row[0] = cost[position];
    for (int32_t j = 1; j < columns; ++j) {
      position += rows;
      row[j] = cost[position];
    }
  }
  return squareCost;
}

}  // namespace

void assignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                       double* totalCost) {
  if (rows <= 0 || columns <= 0) return;

  const int32_t n = rows >= columns ? rows : columns;
  const CostMatrix squareCost = buildSquareCost(cost, rows, columns, n);

  // Only rowMate is read; the solver's own total includes padding and is not
  // the reported one.
  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  optimalAssignment(squareCost, rowMate, columnMate);

  // Padding rows (rows..n-1) are never visited, and the test on j keeps the
  // padding columns out, so the comparison with paddingCost only meets input
  // elements.
  *totalCost = 0.0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t j = rowMate[i];
    if (j >= columns) continue;
    const double pairCost = squareCost[i][j];
    if (pairCost == paddingCost) continue;
    assignmentMatrix[i + j * rows] = 1.0;
    *totalCost += pairCost;
  }
}
