#pragma once

// The method's searches on a tall matrix whose costs are all whole numbers
// within wholeNumberLimit (search/wholeNumbers.h), where every operation of the method is
// exact; the argument is in exactSearchPasses.h.  Internal to the module;
// rectangular.cpp calls it after the greedy start.

#include <cstdint>
#include <vector>

#include "stopRequest.h"
#include "tallSolver.h"

struct SolverCopy;  // solverCopy.h

// What the exact searches read and write: the host's block, read in place
// (column-major, element (i, k) at cost[i + k * rows], or with rowMajor at
// cost[i * columns + k]; with one real column both are the same), the row potentials
// (rows entries), the column potentials and column mates of the padded
// square (rows entries each: the real columns first, then the padding
// columns) and the row mates, as the greedy start left them.
struct ExactTallProblem {
  const double* cost;
  int32_t rows;
  int32_t columns;
  double* rowPotential;
  double* columnPotential;
  int32_t* rowMate;
  int32_t* columnMate;
  bool rowMajor = false;
};

// Storage of the exact searches: a few entries per real column, nothing per
// row or per padding column beyond the method's own arrays.
struct ExactTallStorage {
  std::vector<double> key;             // per real column: its path cost while unsettled, NaN once settled
  std::vector<int32_t> predecessor;    // per real column, as the method's
  std::vector<double> settledCost;     // the path costs of the real columns settled in a search
  std::vector<int32_t> settledColumn;  // those columns, in the order they were settled
  std::vector<double> row;             // the costs of the row being read, gathered from the block
};
ExactTallStorage obtainExactTallStorage(int32_t columns);

// The bytes obtainExactTallStorage obtains for a matrix with that many real
// columns.
double exactTallStorageBytes(double columns);

// Runs the searches from the state after the greedy start (pairedCount pairs
// made) until every row is paired, on the given copy of the passes (one that
// runs here); returns the number of rows.  Every cost must be a whole
// number within wholeNumberLimit.
// Before each search it offers `stop` to stop (stopRequest.h).
int32_t solveTallExact(const SolverCopy& copy, const ExactTallProblem& problem, int32_t pairedCount,
                       ExactTallStorage& storage, TallCounters* counters = nullptr,
                       const StopRequest& stop = StopRequest{});
