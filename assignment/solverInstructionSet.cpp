#include "solverInstructionSet.h"

#include "processorCopies.h"

bool solverInstructionSetRuns(SolverInstructionSet isa) {
  switch (isa) {
    case SolverInstructionSet::avx512:
      return processorRunsAvx512();
    case SolverInstructionSet::avx2:
    case SolverInstructionSet::avx512LanesOnAvx2:
      return processorRunsAvx2();
    case SolverInstructionSet::plain:
      return true;
  }
  return false;
}

SolverInstructionSet bestSolverInstructionSet() {
  if (solverInstructionSetRuns(SolverInstructionSet::avx512)) return SolverInstructionSet::avx512;
  if (solverInstructionSetRuns(SolverInstructionSet::avx2)) return SolverInstructionSet::avx2;
  return SolverInstructionSet::plain;
}
