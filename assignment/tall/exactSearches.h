#pragma once

// The method's searches on a tall matrix whose costs are all whole numbers
// within wholeNumberLimit (search.h), where every operation of the method is
// exact; the argument is in exactSearches.cpp.  Internal to the module;
// rectangular.cpp calls it after the greedy start.

#include <cstdint>
#include <vector>

#include "tallSolver.h"

enum class SolverInstructionSet;

// Storage of the exact searches: a few entries per real column, nothing per
// row or per padding column beyond the method's own arrays.
struct ExactTallStorage {
  std::vector<double> key;             // per real column: its path cost while unsettled, NaN once settled
  std::vector<int32_t> predecessor;    // per real column, as the method's
  std::vector<double> settledCost;     // the path costs of the real columns settled in a search
  std::vector<int32_t> settledColumn;  // those columns, in the order they were settled
};
ExactTallStorage obtainExactTallStorage(int32_t columns);

// The bytes obtainExactTallStorage obtains for a matrix with that many real
// columns.
double exactTallStorageBytes(double columns);

// Runs the searches from the state after the greedy start (pairedCount pairs
// made) until every row is paired, on the given copy of the passes (one that
// runs here); returns the number of rows.  problem.groupLimit is not read.
int32_t solveTallExact(SolverInstructionSet isa, const TallProblem& problem, int32_t pairedCount,
                       ExactTallStorage& storage, TallCounters* counters = nullptr);
