#include "callStorage.h"

#include <cstdint>

// The padded n-by-n square (n rows, each a dynamic array of its own) with the
// padding row it is copied from, the two index arrays, the solver's five
// working arrays of n entries (three of doubles, two of 32-bit integers), and
// the assignment matrix.
double callStorageBytes(uint64_t rows, uint64_t columns) {
  if (rows == 0 || columns == 0) return 0.0;
  const double n = static_cast<double>(rows >= columns ? rows : columns);
  const double rowHeader = sizeof(void*) * 3.0;
  const double square = n * (n * sizeof(double) + rowHeader) + n * sizeof(double);
  const double indexArrays = 2.0 * n * sizeof(int32_t);
  const double solverWorking = n * (3.0 * sizeof(double) + 2.0 * sizeof(int32_t));
  const double result = static_cast<double>(rows) * static_cast<double>(columns) * sizeof(double);
  return square + indexArrays + solverWorking + result;
}
