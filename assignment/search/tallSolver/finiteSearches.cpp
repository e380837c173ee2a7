/*
 * Sizes the arrays the finite-cost searches work in, estimates their bytes, and hands a solve to
 * the passes of the chosen copy, which work in the caller's storage.
 */
#include "finiteSearches.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "finiteSearchPasses.h"
#include "solverCopy.h"

// The searches themselves are in finiteSearchPasses.h, with the argument
// that they make the method's decisions; what is here is their storage and
// the entry.

FiniteTallStorage obtainFiniteTallStorage(int32_t rows, int32_t columns) {
  const std::size_t N = static_cast<std::size_t>(columns);
  FiniteTallStorage s;
  s.key.resize(N);
  s.predecessor.resize(N);
  s.settledCost.resize(N);
  s.settledColumn.resize(N);
  s.watched.reserve(static_cast<std::size_t>(rows));
  s.rowLargest.resize(static_cast<std::size_t>(rows));
  // Rounds up: 64 columns take one word, 65 take two.
  const std::size_t words = (N + 63) / 64;
  s.nearBits.resize(static_cast<std::size_t>(rows) * words);
  // Resizing zeroes the flags, so no row's nearBits counts as holding yet.
  s.nearKnown.resize(static_cast<std::size_t>(rows));
  s.pending.resize(words);
  s.unsettled.resize(words);
  // Needs rows >= columns; a negative difference would convert to a huge size.
  s.groupOf.resize(static_cast<std::size_t>(rows - columns));
  s.runs.reserve(std::min(tallfinite::runCapacity, static_cast<std::size_t>(rows - columns) + 1));
  return s;
}

double finiteTallStorageBytes(double rows, double columns) {
  const double words = std::ceil(columns / 64.0);
  // An upper estimate: groupOf is counted for every row, not rows - columns, and runs at full
  // capacity. Working in doubles keeps rows * words from overflowing an integer.
  return columns * (2.0 * sizeof(double) + 2.0 * sizeof(int32_t)) + 2.0 * words * sizeof(uint64_t) +
         rows * (sizeof(int32_t) + sizeof(double) + words * sizeof(uint64_t) + 2.0 * sizeof(uint8_t)) +
         tallfinite::runCapacity * sizeof(FiniteTallStorage::Run);
}

int32_t solveTallFinite(const SolverCopy& copy, const TallProblem& problem, int32_t pairedCount,
                        FiniteTallStorage& storage, TallCounters* counters, const StopRequest& stop) {
  return copy.tallFiniteSearches(problem, pairedCount, storage, counters, stop);
}
