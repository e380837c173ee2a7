/*
 * Tests at run time which copies of the passes the processor can execute; the list of runnable
 * copies and the choice of the best both rest on that one test, so they cannot disagree.
 */
#include "solverInstructionSet.h"

#include "solverLanes.h"

bool solverInstructionSetRuns(SolverInstructionSet isa) {
#if SOLVER_DISPATCH
  __builtin_cpu_init();
  switch (isa) {
    case SolverInstructionSet::avx512:
      // Processors exist that have avx512f without the other three, so it alone does not prove
      // that the copy can run.
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    case SolverInstructionSet::avx2:
    case SolverInstructionSet::avx512LanesOnAvx2:
      return __builtin_cpu_supports("avx2");
    case SolverInstructionSet::plain:
      return true;
  }
  return false;
#else
  // Without dispatch only the plain copy is compiled, whatever the processor supports.
  return isa == SolverInstructionSet::plain;
#endif
}

std::vector<SolverInstructionSet> solverCopiesThatRunHere() {
  std::vector<SolverInstructionSet> copies;
  // The order here is the order of the result: with AVX2 but no AVX-512 it is avx2,
  // avx512LanesOnAvx2, plain.
  for (const SolverInstructionSet isa : {SolverInstructionSet::avx512, SolverInstructionSet::avx2,
                                         SolverInstructionSet::avx512LanesOnAvx2, SolverInstructionSet::plain})
    if (solverInstructionSetRuns(isa)) copies.push_back(isa);
  return copies;
}

const char* solverCopyName(SolverInstructionSet isa) {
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

SolverInstructionSet bestSolverInstructionSet() {
  if (solverInstructionSetRuns(SolverInstructionSet::avx512)) return SolverInstructionSet::avx512;
  if (solverInstructionSetRuns(SolverInstructionSet::avx2)) return SolverInstructionSet::avx2;
  return SolverInstructionSet::plain;
}
