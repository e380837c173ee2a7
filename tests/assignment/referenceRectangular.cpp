/*
 * Extends the costs to a square, solves it and marks the pairs that lie in the real block. Only
 * ones are written to assignmentMatrix, so the caller must zero it beforehand; an empty shape
 * leaves both outputs untouched.
 */
#include "referenceRectangular.h"

#include <cstddef>
#include <vector>

#include "paddingCost.h"
#include "referenceSolver.h"

void referenceAssignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                                double* totalCost) {
  if (rows <= 0 || columns <= 0) return;
  const int32_t n = rows >= columns ? rows : columns;
  const std::size_t size = static_cast<std::size_t>(n);

  // A template row of padding, n copies of it, then the input block over
  // the top left corner.
  const std::vector<double> templateRow(size, paddingCost);
  std::vector<std::vector<double>> squareCost(size, templateRow);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) squareCost[i][j] = cost[i + j * rows];

  std::vector<int32_t> rowMate;
  std::vector<int32_t> columnMate;
  referenceOptimalAssignment(squareCost, rowMate, columnMate);

  *totalCost = 0.0;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t j = rowMate[i];
    // With 3 rows and 2 columns, the row paired with column 2 has only padding and stays unmarked.
    if (j >= columns) continue;
    if (squareCost[i][j] == paddingCost) continue;
    assignmentMatrix[i + j * rows] = 1.0;
    *totalCost += squareCost[i][j];
  }
}
