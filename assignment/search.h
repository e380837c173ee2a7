#pragma once

// The searches and augmentations of the solver (steps 7.1 to 7.9 of the
// method), shared by the square interface (solver.cpp) and the rectangular
// step (rectangular.cpp).  Internal to the module.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "solverInstructionSet.h"
#include "stopRequest.h"

// The n-by-n matrix that the searches solve, as a view: rows 0..realRows-1
// and columns 0..realColumns-1 hold costs that were given, every other cell
// costs paddingCost and is not stored.  Either the rows of a square matrix
// (squareRows non-null, realRows = realColumns = n) or a row-major block of
// realRows rows of realColumns costs, row i at block + i * realColumns, with
// padding rows after it (realRows < n) or padding columns (realColumns < n).
struct CostRows {
  const std::vector<double>* squareRows;
  const double* block;
  int32_t realRows;
  int32_t realColumns;
  int32_t n;
  // Whether a tall block's padding columns may be kept in groups or as a
  // class; off when the searches go on from the tall solver's state.
  bool paddingColumnShortcuts = true;
};

// The five working arrays and the two outputs of the method, n entries each.
struct SolverArrays {
  double* rowPotential;
  double* columnPotential;
  int32_t* rowMate;
  int32_t* columnMate;
  double* pathCost;
  int32_t* predecessor;
  int32_t* settled;
};

// Costs up to this magnitude, all whole numbers, keep every sum and
// difference the searches form exact (the argument is in search.cpp).
inline constexpr double wholeNumberLimit = 281474976710656.0;  // 2^48

// Whether x is a whole number of magnitude at most wholeNumberLimit (NaN and
// infinities are not; -0.0 is).
inline bool isSmallWholeNumber(double x) {
  // Adding and taking away 1.5 * 2^52 rounds any |x| < 2^51 to a whole
  // number, so only whole numbers come back unchanged.
  constexpr double rounder = 6755399441055744.0;
  return x >= -wholeNumberLimit && x <= wholeNumberLimit && (x + rounder) - rounder == x;
}

// Bytes of working storage the searches take beyond the method's arrays
// (search.cpp says what it holds): at most an eighth of the
// realRows-by-realColumns block of doubles, and 0 for small problems.
// wholeNumbers as for searchAll.
std::size_t searchScratchBytes(int32_t realRows, int32_t realColumns, int32_t n, bool wholeNumbers);

// That storage, obtained from operator new uninitialized (the searches set
// what they read; pages never touched cost no memory), or null for 0 bytes.
using SearchScratch = std::unique_ptr<void, void (*)(void*)>;
SearchScratch obtainSearchScratch(std::size_t bytes);

// Runs one search and augmentation for each row the greedy start left
// unpaired, until pairedCount reaches n.  wholeNumbers tells that every cost,
// padding included, is a whole number within wholeNumberLimit, which lets the
// searches end on tied levels early.  scratch holds searchScratchBytes bytes,
// 8-byte aligned (null when that is 0).  Obtains nothing.
//
// Before each search it offers `stop` to stop (stopRequest.h), counting as
// the work of the search before n units for its start and end (each a pass
// over n columns) and n per column it settled (about one relaxation each):
// between two searches every array is as the method leaves it, and a stop
// returns nothing.  The searches' order and arithmetic do not depend on it.
void searchAll(const CostRows& rows, const SolverArrays& arrays, int32_t pairedCount, bool wholeNumbers,
               uint64_t* scratch, SolverInstructionSet isa, const StopRequest& stop = StopRequest{});
