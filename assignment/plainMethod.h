#pragma once

#include <cstdint>
#include <vector>

// The method, written out as it reads (plainMethod.cpp): the yardstick that
// every faster form of the solver is held to, bit for bit, by the agreement
// tests, the fuzz targets and the benchmarks.  Nothing in the modules calls
// it.

// The square solver (squareAssignment.h has the contract): pairs every row
// of the n-by-n matrix cost with a distinct column at the least total cost;
// rowMate and columnMate come back with n entries each, the total is summed
// in row order from +0.0.  A row shorter than n or more than 2^31 - 1 rows
// is refused with std::invalid_argument before anything is written.
double plainSquareAssignment(const std::vector<std::vector<double>>& cost, std::vector<int32_t>& rowMate,
                             std::vector<int32_t>& columnMate);

// The rectangular step (rectangular.h has the contract): the rows-by-columns
// column-major matrix padded with paddingCost to the square of
// max(rows, columns), cell by cell, solved by plainSquareAssignment, and the
// pairs inside the real block whose cost is not paddingCost reported into
// the zero-filled assignmentMatrix and *totalCost.
void plainRectangularAssignment(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix,
                                double* totalCost);
