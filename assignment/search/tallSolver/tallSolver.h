#pragma once

// The searches of the method for a tall matrix (more rows than real columns),
// on the square padded with paddingCost columns, without those columns'
// per-column state.  Internal to the module; rectangular.cpp calls it after
// the greedy start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "rowBounds.h"
#include "stopRequest.h"

// At most this many groups of padding columns (distinct potentials) are
// kept; past it the general search takes over.
inline constexpr int32_t tallGroupCapacity = 4;

// What the searches read and write: the row-major block (rows x columns, row
// i at rowMajor + i * columns), the row potentials (rows entries), the column
// potentials and column mates of the padded square (rows entries each: the
// real columns first, then the padding columns) and the row mates.
struct TallProblem {
  const double* rowMajor;
  int32_t rows;
  int32_t columns;
  double* rowPotential;
  double* columnPotential;
  int32_t* rowMate;
  int32_t* columnMate;
  // The most groups of padding columns to keep (1 to tallGroupCapacity);
  // below the capacity only for tests of the hand-over.
  int32_t groupLimit;
  // Whether to return after a search that leaves every padding column with
  // one potential again (the state then as the method holds it).
  bool returnAtOneGroup = false;
};

// How often each way of saving work was taken in one call; for tests and
// measurements.  A solve fills it when handed one.
struct TallCounters {
  int64_t searches = 0;
  int64_t realSelections = 0;
  int64_t paddingSelections = 0;  // padding columns selected one at a time
  int64_t walkedInBulk = 0;       // padding positions passed over by jumps of the walk
  int64_t jumps = 0;
  int64_t relaxations = 0;
  int64_t groupMoves = 0;         // padding columns moved to another potential
  int64_t mostGroups = 0;
  int64_t boundRefreshes = 0;     // row bounds taken again when they stopped a jump
  int64_t boundRebuilds = 0;      // searches after which every row bound was taken again
  int64_t handedOver = 0;         // 1 when the general search took over
  int64_t returnedAtOneGroup = 0; // times the grouped searches gave the state back with one padding potential
  // The exact searches of whole-number matrices (exactSearches.h).
  int64_t exactSearches = 0;      // searches run by them
  int64_t levelEnds = 0;          // searches ended at the padding level without its selections
  int64_t levelWalkSteps = 0;     // padding columns selected at the level while a real column was unpaired
  int64_t paddingLevelMoves = 0;  // searches that settled every padding column below their end
  // The searches of one real column (singleColumnSearches.h).
  int64_t singleColumnSearches = 0;
  int64_t singleColumnRebuilds = 0;  // times every row bound was taken again
  int64_t singleColumnLooked = 0;    // watched rows relaxed
  // The searches of finite costs (finiteSearches.h).
  int64_t finiteSearches = 0;
  int64_t finiteRebuilds = 0;     // times every watched row was taken again
  int64_t finiteLooked = 0;       // watched rows relaxed
  int64_t finiteNearOnly = 0;     // rows relaxed at the level through their near columns alone
  int64_t finiteByGroups = 0;     // searches made by groups, one padding column at a time
};

// A range of padding columns of one group settled in a search at one path
// cost with one predecessor.
struct TallSegment {
  int32_t group;
  int32_t from;  // first column (index in the square)
  int32_t to;    // one past the last
  double cost;
  int32_t predecessor;
  int32_t target;  // the group its members move to after the search
};

// The solver's own storage, obtained up front for a shape (before anything
// the caller must not lose is overwritten); the searches obtain nothing.
struct TallStorage {
  struct Index;
  std::vector<double> realPath;          // per real column, as the method's pathCost
  std::vector<int32_t> realPredecessor;  // per real column
  std::vector<int32_t> realSettled;      // per real column
  std::vector<int32_t> unsettled;        // the real columns not settled in a search, in any order
  std::vector<int32_t> listPosition;     // per real column, its place there
  std::vector<int32_t> settledReal;      // the real columns settled in a search
  std::vector<int32_t> path;             // the columns of a search's path, from its end
  std::vector<int32_t> groupOf;          // per padding column, its potential's group
  std::vector<tall::RowBounds> bounds;   // per row paired with a padding column (rowBounds.h)
  std::vector<TallSegment> segments;     // the padding columns settled in a search
  std::unique_ptr<Index[]> index;        // per group, over its padding columns (paddingIndex.h)
  bool handedOver = false;               // set when a solve left more groups than it keeps
  TallStorage();
  TallStorage(TallStorage&&) noexcept;
  TallStorage& operator=(TallStorage&&) noexcept;
  ~TallStorage();
};
TallStorage obtainTallStorage(int32_t rows, int32_t columns);

// At least the bytes obtainTallStorage obtains for a shape (rows > columns).
double tallStorageBytes(double rows, double columns);

// Runs the searches from the method's state between two searches, with every
// padding column of one potential (pairedCount pairs made), until every row
// is paired, and returns rows; or, when it meets what it does not handle, or
// when problem.returnAtOneGroup and a search left the padding columns with
// one potential again, leaves the method's full state in the arrays (every
// potential and mate as the method holds it between two searches) and
// returns the number of pairs made so far, for other searches to go on.
// Before each search it offers `stop` to stop (stopRequest.h).
int32_t solveTall(const TallProblem& problem, int32_t pairedCount, TallStorage& storage,
                  TallCounters* counters = nullptr, const StopRequest& stop = StopRequest{});
