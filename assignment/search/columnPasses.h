#pragma once

// The start, relax and select steps as passes over the columns, written once
// for any number of lanes (lanes.h).  Each computes, per column, exactly what
// the method's loops compute, in the same order of operations; the lanes
// only decide how many columns are looked at together, and every choice of a
// column among equal values keeps the lowest index, as a scan in index order
// does.  The relax step and the select step that follows it are one pass:
// the relaxation offers each column's new path cost to the selection.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "costRows.h"
#include "methodState.h"
#include "selection.h"
#include "settledBlocks.h"

namespace searching {

// Visits columns 0..n-1 in ascending order: blocks of L columns go to
// block(k, costs, accumulator) with accumulator 0 and 1 in turn, the columns
// after the last whole block of each part go to single(k, cost) one by one.
// costs() gives the block's L costs; a block reads them only when it needs
// them, so that a block with nothing to do does not read its part of the
// row.  block is a generic lambda, so that with L = 1, where it is never
// called, its body is never compiled.  With prefetch, a row longer than
// prefetchAhead costs is asked for from memory at once for its first
// prefetchAhead costs, and then always prefetchAhead costs ahead of the
// blocks.
constexpr int32_t prefetchAhead = 256;

template <int L, bool prefetch = false, class Block, class Single>
COPY_INLINE void forEachColumn(const CostRow& row, int32_t n, Block&& block, Single&& single) {
  const int32_t real = row.realCount;
  int32_t k = 0;
  if constexpr (L > 1) {
    auto pair = [&](int32_t at) COPY_LAMBDA {
      const double* costs = row.real + at;
      block(
          at, [costs]() COPY_LAMBDA { return loadDoubles<L>(costs); }, 0);
      block(
          at + L, [costs]() COPY_LAMBDA { return loadDoubles<L>(costs + L); }, 1);
    };
    if constexpr (prefetch) {
      if (real > prefetchAhead) {
        for (int32_t ahead = 0; ahead < prefetchAhead; ahead += 8) __builtin_prefetch(row.real + ahead);
        for (; k + prefetchAhead + 2 * L <= real; k += 2 * L) {
          __builtin_prefetch(row.real + k + prefetchAhead);
          pair(k);
        }
      }
    }
    for (; k + 2 * L <= real; k += 2 * L) pair(k);
    if (k + L <= real) {
      const double* costs = row.real + k;
      block(
          k, [costs]() COPY_LAMBDA { return loadDoubles<L>(costs); }, 0);
      k += L;
    }
  }
  for (; k < real; ++k) single(k, row.real[k]);
  if constexpr (L > 1) {
    auto padding = []() COPY_LAMBDA { return splat<L>(paddingCost); };
    for (; k + 2 * L <= n; k += 2 * L) {
      block(k, padding, 0);
      block(k + L, padding, 1);
    }
    if (k + L <= n) {
      block(k, padding, 0);
      k += L;
    }
  }
  for (; k < n; ++k) single(k, paddingCost);
}

// What the start step leaves for the first selection: the cheapest column
// below +infinity (or -1), and whether any path cost is NaN (the selection
// must then look at the first column itself).
struct StartOfSearch {
  int32_t cheapest;
  bool sawNaN;
};

// The start step from row s (costs `row`, potential u): every column's path
// cost is the reduced cost of row s's cell, (cost - u) - v, no column is
// settled and none has a predecessor.
template <int L>
COPY_INLINE StartOfSearch startPaths(const CostRow& row, double u, const double* columnPotential, int32_t n,
                                     SearchTree& tree) {
  Accumulators<L> a = freshAccumulators<L>();
  bool nanSingle = false;
  double* pathCost = tree.pathCost;
  int32_t* predecessor = tree.predecessor;
  int32_t* settled = tree.settled;
  [[maybe_unused]] Masks<L> nanLanes{};
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) uu = splat<L>(u);
  forEachColumn<L>(
      row, n,
      [&](int32_t k, const auto& costs, int accumulator) COPY_LAMBDA {
        const Doubles<L> p = (costs() - uu) - loadDoubles<L>(columnPotential + k);
        storeDoubles<L>(pathCost + k, p);
        storeInts<L>(predecessor + k, splatInt<L>(-1));
        storeInts<L>(settled + k, splatInt<L>(0));
        nanLanes |= p != p;
        offerLanes<L>(a.lanes[accumulator], p, k);
      },
      [&](int32_t k, double c) COPY_LAMBDA {
        const double p = (c - u) - columnPotential[k];
        pathCost[k] = p;
        predecessor[k] = -1;
        settled[k] = 0;
        nanSingle = nanSingle || p != p;
        offerColumn(a.single, p, k);
      });
  bool nan = nanSingle;
  if constexpr (L > 1) nan = nan || anyLane<L>(nanLanes);
  return {cheapestOf<L>(a), nan};
}

// The relax step for one column, or one block of L columns, through the
// settled column j, whose row has potential u and whose path cost is m:
//   t = ((cost + m) - u) - columnPotential[k]
// replaces pathCost[k] when the column is open and pathCost[k] > t, and j
// becomes k's predecessor.  Every pass that relaxes does it through here, so
// that each does the same to every column.
template <int L>
struct Relaxation {
  double m;
  double u;
  int32_t j;
  const double* columnPotential;
  double* pathCost;
  int32_t* predecessor;
  Doubles<L> mm;
  Doubles<L> uu;
  Ints<L> jj;

  // The block's path costs afterwards; only the open lanes may change.
  COPY_INLINE Doubles<L> block(int32_t k, const Doubles<L>& costs, const Masks<L>& open) const {
    const Doubles<L> t = ((costs + mm) - uu) - loadDoubles<L>(columnPotential + k);
    const Doubles<L> old = loadDoubles<L>(pathCost + k);
    const Masks<L> shorter = open & (old > t);
    const Doubles<L> now = shorter ? t : old;
    storeDoubles<L>(pathCost + k, now);
    const Ints<L> previous = loadInts<L>(predecessor + k);
    storeInts<L>(predecessor + k, narrowMask<L>(shorter) ? jj : previous);
    return now;
  }
  // The same with every lane open (settled columns hold NaN as path cost:
  // settledCostsAside.h).
  COPY_INLINE Doubles<L> block(int32_t k, const Doubles<L>& costs) const {
    const Doubles<L> t = ((costs + mm) - uu) - loadDoubles<L>(columnPotential + k);
    const Doubles<L> old = loadDoubles<L>(pathCost + k);
    const Masks<L> shorter = old > t;
    const Doubles<L> now = shorter ? t : old;
    storeDoubles<L>(pathCost + k, now);
    const Ints<L> previous = loadInts<L>(predecessor + k);
    storeInts<L>(predecessor + k, narrowMask<L>(shorter) ? jj : previous);
    return now;
  }
  // One open column of cost c; its path cost afterwards.
  COPY_INLINE double column(int32_t k, double c) const {
    const double t = ((c + m) - u) - columnPotential[k];
    if (pathCost[k] > t) {
      pathCost[k] = t;
      predecessor[k] = j;
    }
    return pathCost[k];
  }
};

template <int L>
COPY_INLINE Relaxation<L> relaxation(double m, double u, int32_t j, const double* columnPotential, SearchTree& tree) {
  Relaxation<L> r{m, u, j, columnPotential, tree.pathCost, tree.predecessor, {}, {}, {}};
  if constexpr (L > 1) {
    r.mm = splat<L>(m);
    r.uu = splat<L>(u);
    r.jj = splatInt<L>(j);
  }
  return r;
}

// The relax step through the settled column j (row costs `row`, potential u,
// path cost m) over every unsettled column, and in the same pass the select
// step's cheapest unsettled column (or -1 when none is below +infinity).  A
// NaN t replaces nothing, and a NaN path cost is never replaced.  With
// settledAreNaN every settled column's path cost is NaN
// (settledCostsAside.h), which keeps it out as the flags do, and the flags
// are not read; with counts of settled columns (countInEight, null when
// settledBlocks is off), blocks of settled columns are stepped over
// (settledBlocks.h), and steppedOver counts them.
template <int L, bool settledAreNaN>
COPY_INLINE int32_t relaxAndSelect(const CostRow& row, double m, double u, int32_t j, const double* columnPotential,
                                   int32_t n, SearchTree& tree, const uint8_t* countInEight, int64_t& steppedOver) {
  Accumulators<L> a = freshAccumulators<L>();
  const Relaxation<L> r = relaxation<L>(m, u, j, columnPotential, tree);
  const int32_t* settled = tree.settled;
  forEachColumn<L, true>(
      row, n,
      [&](int32_t k, const auto& costs, int accumulator) COPY_LAMBDA {
        if (allSettled<L>(countInEight, k)) {
          ++steppedOver;
          return;
        }
        if constexpr (settledAreNaN) {
          offerLanes<L>(a.lanes[accumulator], r.block(k, costs()), k);
        } else {
          const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
          offerOpenLanes<L>(a.lanes[accumulator], open, r.block(k, costs(), open), k);
        }
      },
      [&](int32_t k, double c) COPY_LAMBDA {
        if (!settledAreNaN && settled[k] != 0) return;
        offerColumn(a.single, r.column(k, c), k);
      });
  return cheapestOf<L>(a);
}

}  // namespace searching
