// The one place that maps an instruction set to its copy of the solver.
#include <stdexcept>

#include "copyTargets.h"
#include "solverCopy.h"

#if INSTRUCTION_SETS_X86
namespace solverAvx512 {
SolverCopy solverCopy();
}
namespace solverAvx2 {
SolverCopy solverCopy();
}
#endif
namespace solverPlain {
SolverCopy solverCopy();
}

SolverCopy solverCopyFor(InstructionSet isa) {
  if (!instructionSetRuns(isa)) throw std::invalid_argument("solverCopyFor: this processor lacks that instruction set");
  return INSTRUCTION_SET_COPY(isa, solver, solverCopy)();
}
