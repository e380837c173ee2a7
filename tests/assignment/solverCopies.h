#pragma once

// The copies of the solver's passes that the agreement tests and the solver
// fuzz targets hold against the plain transcription, and how results are
// compared.  No test framework: the fuzz targets include it too.

#include <cstdint>
#include <cstring>
#include <vector>

#include "solverInstructionSet.h"

// Every copy this processor runs, the best first; the plain one always.
inline std::vector<SolverInstructionSet> solverCopiesThatRunHere() {
  std::vector<SolverInstructionSet> copies;
  for (const SolverInstructionSet isa : {SolverInstructionSet::avx512, SolverInstructionSet::avx2,
                                         SolverInstructionSet::avx512LanesOnAvx2, SolverInstructionSet::plain})
    if (solverInstructionSetRuns(isa)) copies.push_back(isa);
  return copies;
}

inline const char* solverCopyName(SolverInstructionSet isa) {
  switch (isa) {
    case SolverInstructionSet::avx512:
      return "avx512";
    case SolverInstructionSet::avx2:
      return "avx2";
    case SolverInstructionSet::avx512LanesOnAvx2:
      return "avx512 lanes on avx2";
    case SolverInstructionSet::plain:
      break;
  }
  return "plain";
}

// The same bits, or both NaN: which NaN a sum of several NaN or infinite
// costs ends with depends on the order in which the compiler hands the two
// operands of each addition to the processor, which the method does not fix.
inline bool sameTotal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }
