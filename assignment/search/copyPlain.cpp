// The solver's passes one column at a time, compiled for the build's own
// target, in a translation unit of their own (copyEntries.h).
#include "copyEntries.h"

SOLVER_COPY(solverPlain, TARGET_PLAIN, 1, "plain")
