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
struct ExactTallProblem;   // search/tallSolver/exactSearches.h
struct ExactTallStorage;   // search/tallSolver/exactSearches.h
struct FiniteTallStorage;  // search/tallSolver/finiteSearches.h
struct TallCounters;       // search/tallSolver/tallSolver.h
struct TallProblem;        // search/tallSolver/tallSolver.h
struct StopRequest;        // stopRequest.h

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
  bool (*copyBlockToRows)(const double* cost, int32_t rows, int32_t columns, double* rowMajor, bool streamed);
  // The searches (search/searchLoop.h).
  void (*runSearches)(const SearchArguments& arguments);
  // The tall solver's searches that run in lanes: the exact searches of
  // small whole numbers (search/tallSolver/exactSearchPasses.h), with their
  // check of the costs, and the searches of finite costs
  // (search/tallSolver/finiteSearchPasses.h).
  bool (*allSmallWholeNumbers)(const double* cost, int64_t count);
  int32_t (*tallExactSearches)(const ExactTallProblem& problem, int32_t pairedCount, ExactTallStorage& storage,
                               TallCounters* counters, const StopRequest& stop);
  int32_t (*tallFiniteSearches)(const TallProblem& problem, int32_t pairedCount, FiniteTallStorage& storage,
                                TallCounters* counters, const StopRequest& stop);
};

// The copy of an instruction set this build holds; std::invalid_argument
// when this processor does not run it.
SolverCopy solverCopyFor(InstructionSet isa);
