#pragma once

#include <cstdint>

#include "rectangular.h"

// Bytes of storage that one rows-by-columns call of the command needs at its
// peak: the working storage of assignRectangular and the solver, and the
// rows-by-columns assignment matrix that the host creates for the result.
// Formed in double, so that any pair of 64-bit sizes gives a finite figure.
// Callers compare it with the memory the process can still obtain
// before anything is obtained.  Returns 0 when rows or columns is 0: nothing
// is solved then.  A row-major cost is read in place by the searches, so it
// needs no copy into rows.
double callStorageBytes(uint64_t rows, uint64_t columns, CostOrder order = CostOrder::columnMajor);
