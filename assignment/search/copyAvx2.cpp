// The solver's passes four columns at a time, compiled for AVX2, in a
// translation unit of their own (copyEntries.h); x86-64 only.
#include "copyEntries.h"

#if INSTRUCTION_SETS_X86
SOLVER_COPY(solverAvx2, TARGET_AVX2, 4, "avx2")
#endif
