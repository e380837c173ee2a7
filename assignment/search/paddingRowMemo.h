#pragma once

// Shortcut paddingRowMemo (wide matrices): the relax step through a padding
// row left out when one alike was done in the same search.
//
// Every padding row costs paddingCost in every column, so two relaxations
// through padding rows of the same potential u at the same path cost m
// compute the same t for every column.  After the first, every column that
// was unsettled then has !(pathCost > t): it was either set to t or not
// above it, or t or its path cost is NaN.  Path costs only ever fall (a NaN
// one never changes) and columns only ever become settled, so at the second
// relaxation the comparison fails for every unsettled column as well: it
// would change nothing and is left out.  The same holds on the last level of
// the tie levels, whose relaxations update only columns whose t is m.  The
// first eight such pairs of a search are remembered, by their bits; past
// eight, the relaxations are simply done.

#include <cstdint>
#include <cstring>

#include "copyTargets.h"
#include "methodState.h"
#include "selection.h"

namespace searching {

COPY_INLINE uint64_t bitsOf(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return bits;
}

struct PaddingRowMemo {
  uint64_t potential[8];
  uint64_t pathCost[8];
  int32_t size;
};

COPY_INLINE bool seen(const PaddingRowMemo& memo, double u, double m) {
  const uint64_t ub = bitsOf(u);
  const uint64_t mb = bitsOf(m);
  for (int32_t k = 0; k < memo.size; ++k)
    if (memo.potential[k] == ub && memo.pathCost[k] == mb) return true;
  return false;
}

COPY_INLINE void remember(PaddingRowMemo& memo, double u, double m) {
  if (memo.size == 8) return;
  memo.potential[memo.size] = bitsOf(u);
  memo.pathCost[memo.size] = bitsOf(m);
  ++memo.size;
}

// After a relaxation that changed nothing, the next selection is the lowest
// unsettled column at the least path cost m, if any column is still there:
// the one just settled, j, was the first at m, so every unsettled column
// before it costs more, and the first one after it at m is the next.
COPY_INLINE int32_t nextOnLevel(int32_t n, int32_t j, double m, const double* pathCost, const int32_t* settled) {
  for (int32_t k = j + 1; k < n; ++k)
    if (settled[k] == 0 && pathCost[k] == m) return k;
  return -1;
}

// The next selection after a relaxation of column j at the least path cost
// m left out, from best, the cheapest column before j was settled: when j
// was that column, the next one at m, or else the cheapest by a scan; when
// it was not (the selection fell back to the first unsettled column),
// best is still the cheapest.
template <int L>
COPY_INLINE int32_t cheapestAfterLeftOut(int32_t n, int32_t j, double m, int32_t best, const SearchTree& tree) {
  if (j != best) return best;
  const int32_t next = nextOnLevel(n, j, m, tree.pathCost, tree.settled);
  return next != -1 ? next : cheapestUnsettled<L>(n, tree.pathCost, tree.settled);
}

}  // namespace searching
