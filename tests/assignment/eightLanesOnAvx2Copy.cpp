// A copy of the solver's passes for the tests only: the eight lanes of the
// AVX-512 copy compiled for AVX2, so that a processor without AVX-512 still
// runs the lane layout of that copy (copyEntries.h).
#include "search/copyEntries.h"
#include "solverRuns.h"

#if INSTRUCTION_SETS_X86
SOLVER_COPY(solverEightLanesOnAvx2, TARGET_AVX2, 8, "avx512 lanes on avx2")
#endif

std::vector<SolverCopy> solverCopiesToTest() {
  std::vector<SolverCopy> copies;
  for (const InstructionSet isa : instructionSetsThatRunHere()) copies.push_back(solverCopyFor(isa));
#if INSTRUCTION_SETS_X86
  // Where AVX-512 runs, its own copy runs the eight lanes.
  if (instructionSetRuns(InstructionSet::avx2) && !instructionSetRuns(InstructionSet::avx512))
    copies.push_back(solverEightLanesOnAvx2::solverCopy());
#endif
  return copies;
}
