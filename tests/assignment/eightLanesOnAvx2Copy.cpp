// A copy of the solver's passes for the tests only: the eight lanes of the
// AVX-512 copy compiled for AVX2, so that a processor without AVX-512 still
// runs the lane layout of that copy (copyEntries.h).  The build holds it
// where the machine that configured it runs AVX2 and not AVX-512
// (EIGHT_LANES_ON_AVX2_COPY in CMakeLists.txt).
#include <gtest/gtest.h>

#include "search/copyEntries.h"
#include "solverRuns.h"

#if INSTRUCTION_SETS_X86 && EIGHT_LANES_ON_AVX2_COPY
SOLVER_COPY(solverEightLanesOnAvx2, TARGET_AVX2, 8, "avx512 lanes on avx2")
#endif

namespace {

// Where AVX-512 runs, its own copy runs the eight lanes.
bool eightLanesNeedTheirOwnCopy() {
#if INSTRUCTION_SETS_X86
  return instructionSetRuns(InstructionSet::avx2) && !instructionSetRuns(InstructionSet::avx512);
#else
  return false;
#endif
}

}  // namespace

std::vector<SolverCopy> solverCopiesToTest() {
  std::vector<SolverCopy> copies;
  for (const InstructionSet isa : instructionSetsThatRunHere()) copies.push_back(solverCopyFor(isa));
#if INSTRUCTION_SETS_X86 && EIGHT_LANES_ON_AVX2_COPY
  if (eightLanesNeedTheirOwnCopy()) copies.push_back(solverEightLanesOnAvx2::solverCopy());
#endif
  return copies;
}

// A build configured on another processor than the one running it may lack
// the copy this one needs: then say so rather than test one copy fewer.
TEST(SolverCopies, TheEightLanesRunWhereTheirCopyIsNeeded) {
#if !EIGHT_LANES_ON_AVX2_COPY
  EXPECT_FALSE(eightLanesNeedTheirOwnCopy())
      << "this processor runs AVX2 and not AVX-512, but the build left out the tests' eight-lanes-on-AVX2 copy: "
         "configure it here, or with -DEIGHT_LANES_ON_AVX2_COPY=ON";
#else
  const std::vector<SolverCopy> copies = solverCopiesToTest();
  EXPECT_EQ(copies.size(), instructionSetsThatRunHere().size() + (eightLanesNeedTheirOwnCopy() ? 1u : 0u));
#endif
}
