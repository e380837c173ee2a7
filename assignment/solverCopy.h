#pragma once

// The copies of the solver's passes (instruction_sets/ says what a copy is):
// the entry points of one copy, which the square interface and the
// rectangular step call through, and the copy for an instruction set.
// Every copy gives the same bits; the tests hold each copy that runs here,
// and a test-only copy of their own, to the plain method.

#include <cstdint>
#include <vector>

#include "instructionSets.h"

struct BlockSetup;       // search/blockSetup.h
struct SearchArguments;  // search/copyEntries.h

struct SolverCopy {
  const char* name;
  // The square interface's set-up (search/squareSetup.h).
  void (*squarePotentials)(const std::vector<std::vector<double>>& cost, int32_t n, double* rowPotential,
                           double* columnPotential);
  int32_t (*squareGreedyStart)(const std::vector<std::vector<double>>& cost, int32_t n, const double* rowPotential,
                               const double* columnPotential, int32_t* rowMate, int32_t* columnMate);
  bool (*squareWholeNumbers)(const std::vector<std::vector<double>>& cost, int32_t n);
  // The rectangular step's set-up on the host's block (search/blockSetup.h),
  // and its copy of the block into rows (search/setupPasses.h).
  int32_t (*setUpBlock)(const BlockSetup& setup);
  bool (*copyBlockToRows)(const double* cost, int32_t rows, int32_t columns, double* rowMajor);
  // The searches (search/searchLoop.h).
  void (*runSearches)(const SearchArguments& arguments);
};

// The copy of an instruction set this build holds; std::invalid_argument
// when this processor does not run it.
SolverCopy solverCopyFor(InstructionSet isa);
