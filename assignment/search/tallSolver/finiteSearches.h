#pragma once

// The method's searches on a tall matrix of finite costs that are not all
// small whole numbers, for as long as each search can be shown to end at the
// first unpaired padding column without any padding column's path cost
// falling below the padding level once one is selected (the argument is in
// finiteSearchPasses.h); the searches that calls run otherwise go on from
// where they stop.  Internal to the module; rectangular.cpp calls it after
// the greedy start.

#include <cstdint>
#include <vector>

#include "exactSearches.h"
#include "tallSolver.h"

struct SolverCopy;  // solverCopy.h

// Storage of these searches: a few entries per real column, per row a
// magnitude and a bit per real column, and room for a padding column per row
// in the list of watched rows (untouched, it costs no memory).
struct FiniteTallStorage {
  std::vector<double> key;             // per real column: its path cost while unsettled, NaN once settled
  std::vector<int32_t> predecessor;    // per real column
  std::vector<double> settledCost;     // the path costs of the real columns settled in a search
  std::vector<int32_t> settledColumn;  // those columns, in the order they were settled
  std::vector<int32_t> watched;        // padding columns whose row is near a real column, in index order
  std::vector<double> rowLargest;      // per row, its largest magnitude of cost
  // Sets of real columns as bits, a word per 64 columns (finiteSearchPasses.h):
  std::vector<uint64_t> nearBits;      // per row, the columns it is near
  std::vector<uint8_t> nearKnown;      // per row, whether nearBits holds
  std::vector<uint64_t> pending;       // the unsettled columns that may be at or below the level
  std::vector<uint64_t> unsettled;     // the unsettled columns
  // For the searches made one padding column at a time (while the padding
  // columns have more than one potential): each one's group of potential,
  // and the ranges settled in a search.
  std::vector<uint8_t> groupOf;
  struct Run {
    int32_t group;
    int32_t from;  // first column
    int32_t to;    // last column
    double cost;
    int32_t predecessor;
  };
  std::vector<Run> runs;
  // Read once, by the first call: whether every cost is finite, and the
  // largest magnitude.
  bool costsRead = false;
  bool finite = false;
  double largest = 0.0;
};
FiniteTallStorage obtainFiniteTallStorage(int32_t rows, int32_t columns);

// The bytes obtainFiniteTallStorage obtains for a shape.
double finiteTallStorageBytes(double rows, double columns);

// Runs searches from the state after pairedCount pairs, on the given copy of
// the passes, until every row is paired or a search cannot be shown to end
// that way; returns the number of pairs made.  When it returns fewer than
// problem.rows, the arrays hold the method's state between two searches, and
// every padding column still has the potential the column minima gave it.
// The costs are read from problem.rowMajor; problem.groupLimit is not read.
// Before each search it offers `stop` to stop (stopRequest.h).
int32_t solveTallFinite(const SolverCopy& copy, const TallProblem& problem, int32_t pairedCount,
                        FiniteTallStorage& storage, TallCounters* counters = nullptr,
                        const StopRequest& stop = StopRequest{});
