#pragma once

// What the tall path's searches work on: the method's arrays, the rows, and
// the groups (tallState.h).  Internal to the tall path.

#include <cstdint>

#include "../columnPasses.h"
#include "../costRows.h"
#include "../methodState.h"
#include "../paddingRowMemo.h"
#include "../settledBlocks.h"
#include "tallState.h"

namespace searching {

// The method's seven arrays, n entries each.
struct MethodArrays {
  double* rowPotential;
  double* columnPotential;
  int32_t* rowMate;
  int32_t* columnMate;
  double* pathCost;
  int32_t* predecessor;
  int32_t* settled;
};

struct TallSearching {
  const CostRows& rows;
  MethodArrays arrays;
  int32_t n;
  uint8_t* settledInEight;  // per eight real columns, how many are settled; null: not counted
  PaddingGroups& groups;
  int64_t settledCount;  // columns settled one by one (runSearches counts the work by them)
};

COPY_INLINE void settle(TallSearching& s, int32_t j) {
  s.arrays.settled[j] = 1;
  ++s.settledCount;
  if (s.settledInEight != nullptr && j < s.rows.realColumns) ++s.settledInEight[j >> 3];
}

COPY_INLINE SearchTree treeOf(const TallSearching& s) {
  return {s.arrays.pathCost, s.arrays.predecessor, s.arrays.settled};
}

// The start step over the real columns; returns the cheapest of them (or -1)
// and whether one is NaN.
template <int L>
COPY_INLINE StartOfSearch startRealPaths(TallSearching& s, int32_t startRow) {
  SearchTree tree = treeOf(s);
  if (s.settledInEight != nullptr)
    std::memset(s.settledInEight, 0, (static_cast<std::size_t>(s.rows.realColumns) + 7) / 8);
  return startPaths<L>(rowOf(s.rows, startRow), s.arrays.rowPotential[startRow], s.arrays.columnPotential,
                       s.rows.realColumns, tree);
}

// The relax and select steps over the real columns.
template <int L>
COPY_INLINE int32_t relaxRealColumns(TallSearching& s, int32_t i, double m, int32_t j) {
  SearchTree tree = treeOf(s);
  const CostRow row = rowOf(s.rows, i);
  const double u = s.arrays.rowPotential[i];
  int64_t steppedOver = 0;
  return relaxAndSelect<L, false>(row, m, u, j, s.arrays.columnPotential, s.rows.realColumns, tree,
                                  s.settledInEight, steppedOver);
}

}  // namespace searching
