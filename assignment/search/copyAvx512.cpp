// The solver's passes eight columns at a time, compiled for AVX-512, in a
// translation unit of their own (copyEntries.h); x86-64 only.
#include "copyEntries.h"

#if INSTRUCTION_SETS_X86
SOLVER_COPY(solverAvx512, TARGET_AVX512, 8, "avx512")
#endif
