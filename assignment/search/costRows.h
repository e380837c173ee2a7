#pragma once

// The n-by-n matrix the searches solve, as rows.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "copyTargets.h"
#include "paddingCost.h"

// Rows 0..realRows-1 and columns 0..realColumns-1 hold costs that were
// given; every other cell costs paddingCost and is not stored.  Either the
// rows of a square matrix (squareRows non-null, realRows = realColumns = n)
// or a row-major block of realRows rows of realColumns costs, row i at
// block + i * realColumns, with padding rows after it (realRows < n) or
// padding columns (realColumns < n).
struct CostRows {
  const std::vector<double>* squareRows;
  const double* block;
  int32_t realRows;
  int32_t realColumns;
  int32_t n;
};

// One row as the passes read it: the columns 0..realCount-1 from `real`,
// every column after them, up to n, at paddingCost (the padding columns of
// a tall matrix, or every column of a padding row).
struct CostRow {
  const double* real;
  int32_t realCount;
};

inline CostRows squareCostRows(const std::vector<double>* rows, int32_t n) {
  CostRows r;
  r.squareRows = rows;
  r.block = nullptr;
  r.realRows = n;
  r.realColumns = n;
  r.n = n;
  return r;
}

inline CostRows blockCostRows(const double* block, int32_t realRows, int32_t realColumns) {
  CostRows r;
  r.squareRows = nullptr;
  r.block = block;
  r.realRows = realRows;
  r.realColumns = realColumns;
  r.n = realRows >= realColumns ? realRows : realColumns;
  return r;
}

COPY_INLINE double costAt(const CostRow& row, int32_t k) { return k < row.realCount ? row.real[k] : paddingCost; }

COPY_INLINE CostRow rowOf(const CostRows& rows, int32_t i) {
  if (rows.squareRows != nullptr) return {rows.squareRows[i].data(), rows.n};
  if (i < rows.realRows) return {rows.block + static_cast<std::ptrdiff_t>(i) * rows.realColumns, rows.realColumns};
  return {nullptr, 0};
}
