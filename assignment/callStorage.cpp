#include "callStorage.h"

#include <cstdint>

// What one call holds at its peak, while the searches run (see
// rectangular.cpp): the potentials, the two index arrays and the three search
// arrays, n = max(rows, columns) entries each (three of doubles, four of
// 32-bit integers, with the solver's predecessor and settled); the copy of
// the costs into rows; the storage of the tie shortcut, at most an eighth of
// that copy; and the assignment matrix.  Padding is never stored.
double callStorageBytes(uint64_t rows, uint64_t columns) {
  if (rows == 0 || columns == 0) return 0.0;
  const double n = static_cast<double>(rows >= columns ? rows : columns);
  const double cells = static_cast<double>(rows) * static_cast<double>(columns);
  const double perColumn = n * (3.0 * sizeof(double) + 4.0 * sizeof(int32_t));
  const double copy = cells * sizeof(double);
  const double tieStorage = copy / 8.0;
  const double result = cells * sizeof(double);
  return perColumn + copy + tieStorage + result;
}
