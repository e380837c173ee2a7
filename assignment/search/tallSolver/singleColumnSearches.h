#pragma once

// The method's searches on a matrix with one real column whose costs are
// finite but not all small whole numbers, for as long as each search can be
// shown to end the simple way (the argument is in singleColumnSearches.cpp);
// the tall solver's grouped searches go on from where they stop.  Internal
// to the module; rectangular.cpp calls it after the greedy start.

#include <cstdint>
#include <vector>

#include "exactSearches.h"
#include "tallSolver.h"

// The padding columns whose rows are watched, in index order: room for
// every row, so that the searches obtain nothing (untouched, it costs no
// memory).
struct SingleColumnStorage {
  std::vector<int32_t> watched;
  // Read once, by the first call: whether every cost is finite, and the
  // largest magnitude.
  bool costsRead = false;
  bool finite = false;
  double largest = 0.0;
};
SingleColumnStorage obtainSingleColumnStorage(int32_t rows);

// The bytes obtainSingleColumnStorage obtains for that many rows.
double singleColumnStorageBytes(double rows);

// Runs searches from the state after pairedCount pairs (problem.columns must
// be 1) until every row is paired or a search cannot be shown to end the
// simple way; returns the number of pairs made.  When it returns fewer than
// problem.rows, the arrays hold the method's state between two searches, and
// every padding column still has the potential the column minima gave it.
// Before each search it offers `stop` to stop (stopRequest.h).
int32_t solveSingleColumn(const ExactTallProblem& problem, int32_t pairedCount, SingleColumnStorage& storage,
                          TallCounters* counters = nullptr, const StopRequest& stop = StopRequest{});
