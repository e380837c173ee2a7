#pragma once

#include <cstdint>

#include "paddingCost.h"
#include "solverSettings.h"

// How a cost block lies: column-major (element (i, j) at i + j * rows, as
// MATLAB and Octave hold a matrix) or row-major (at i * columns + j, as a
// C-ordered NumPy array holds it).  Either is read where it lies; the
// searches read rows, so a row-major block is never copied.
enum class CostOrder { columnMajor, rowMajor };

// Finds a minimum-cost assignment of the rows of a rows-by-columns cost matrix
// to its columns and reports it.
//
// cost holds rows * columns doubles, column-major (element (i, j) at
// i + j * rows) unless order says otherwise.  The matrix is padded with paddingCost to a square one of
// n = max(rows, columns) and solved exactly; since exactly |rows - columns|
// pairs then fall on padding whatever the solution, the pairs inside the real
// block form a minimum-cost assignment of the rectangular problem.
//
// assignmentMatrix holds rows * columns doubles, column-major whatever the
// order of cost, apart from cost, and must be zero-filled by the caller; on
// return only the reported pairs hold 1.0 (with a column-major cost, during
// the set-up a thirty-second of it holds bounds, cleared at once, and below
// 4 MiB it also holds the costs copied into rows while the searches run, and
// is cleared again; from 4 MiB on, and with a row-major cost always, only
// the pairs are written, so zero pages the system has not handed out yet
// stay so; when storage runs out it is left as it was).  A
// pair (i, j) is reported when j lies inside the real block and its cost is
// not exactly paddingCost (a NaN cost is reported).  *totalCost is set to the
// sum of the reported costs, added in ascending row order from 0.0.
//
// rows and columns must both be at least 1, and rows * columns below 2^31;
// with either at 0 or below nothing is written.
//
// `stop` is offered to stop the call between two searches (stopRequest.h;
// SolverSettings::stop); ComputationStopped then leaves with everything
// obtained released, and assignmentMatrix and *totalCost hold nothing to be
// used.  Without it (the MATLAB and Octave entries) the call runs to its end.
void assignRectangular(const double* cost, int32_t rows, int32_t columns, double* assignmentMatrix, double* totalCost,
                       const StopRequest& stop = StopRequest{}, CostOrder order = CostOrder::columnMajor);

// The same assignment, reported as its pairs rather than as a 0/1 matrix:
// for k below *pairCount, row pairRows[k] is paired with column
// pairColumns[k], by the same rule and in ascending row order, and
// *totalCost is the same sum.  pairRows and pairColumns hold at least
// min(rows, columns) entries each.  Without a matrix to work in, the step
// obtains a rows * columns block only when a search runs on a column-major
// cost (for the copy of the costs into rows), and for its set-up of more
// than 64 rows a 32nd of that and of a wide matrix a list of near cells
// (search/nearCells.h), released before anything else is obtained.  The outputs are written
// last, after every request: when storage runs out they are left as they
// were.  Nothing is written with rows or columns at 0 or below.  `stop` as
// for assignRectangular; a stopped call writes no output.
void assignRectangularPairs(const double* cost, int32_t rows, int32_t columns, int32_t* pairRows,
                            int32_t* pairColumns, int32_t* pairCount, double* totalCost,
                            const StopRequest& stop = StopRequest{}, CostOrder order = CostOrder::columnMajor);

// Both with the given copy, shortcuts and counters (solverSettings.h); the
// same results whatever they are.
void assignRectangularWith(const SolverSettings& settings, const double* cost, int32_t rows, int32_t columns,
                           double* assignmentMatrix, double* totalCost, CostOrder order = CostOrder::columnMajor);
void assignRectangularPairsWith(const SolverSettings& settings, const double* cost, int32_t rows, int32_t columns,
                                int32_t* pairRows, int32_t* pairColumns, int32_t* pairCount, double* totalCost,
                                CostOrder order = CostOrder::columnMajor);

// Whether the tall solver (the shortcut tallSolver, search/tallSolver/)
// gives a rows-by-columns matrix whose costs are not all small whole numbers
// to its grouped searches from the start.
bool tallSolverTakes(int32_t rows, int32_t columns);

// Whether the tall solver may give a rows-by-columns matrix to its grouped
// searches at some point (when its first searches stop).
bool tallSolverMayGroup(int32_t rows, int32_t columns);
