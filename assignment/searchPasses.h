#pragma once

// The passes over the columns that the searches are made of, written once
// for any number of lanes (solverLanes.h).  Each computes, per column, exactly
// what the method's loops compute, in the same order of operations; the lanes
// only decide how many columns are looked at together, and every choice of a
// column among equal values keeps the lowest index, as a scan in index order
// does.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "paddingCost.h"
#include "solverLanes.h"

namespace searchpasses {

using namespace solverlanes;

// One row of costs as the passes read it: the columns 0..realCount-1 from
// `real`, every column after them, up to n, at paddingCost (the padding
// columns of a tall matrix, or every column of a padding row).
struct CostRow {
  const double* real;
  int32_t realCount;
};

SOLVER_INLINE double costAt(const CostRow& row, int32_t k) { return k < row.realCount ? row.real[k] : paddingCost; }

// Visits columns 0..n-1 in ascending order: blocks of L columns go to
// block(k, costs, accumulator) with accumulator 0 and 1 in turn (two
// accumulators hide the latency of the comparisons), the columns after the
// last whole block of each part go to single(k, cost) one by one.  costs()
// gives the block's L costs; a block reads them only when it needs them, so
// that a block with nothing to do does not read its part of the row.  block
// is a generic lambda, so that with L = 1, where it is never called, its body
// is never compiled.  With prefetch, a row longer than prefetchAhead costs
// is asked for from memory at once for its first prefetchAhead costs, and
// then always prefetchAhead costs ahead of the blocks.
constexpr int32_t prefetchAhead = 256;

template <int L, bool prefetch = false, class Block, class Single>
SOLVER_INLINE void forEachColumn(const CostRow& row, int32_t n, Block&& block, Single&& single) {
  const int32_t real = row.realCount;
  int32_t k = 0;
  if constexpr (L > 1) {
    auto pair = [&](int32_t at) SOLVER_LAMBDA {
      const double* costs = row.real + at;
      block(at, [costs]() SOLVER_LAMBDA { return loadDoubles<L>(costs); }, 0);
      block(at + L, [costs]() SOLVER_LAMBDA { return loadDoubles<L>(costs + L); }, 1);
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
      block(k, [costs]() SOLVER_LAMBDA { return loadDoubles<L>(costs); }, 0);
      k += L;
    }
  }
  for (; k < real; ++k) single(k, row.real[k]);
  if constexpr (L > 1) {
    auto padding = []() SOLVER_LAMBDA { return splat<L>(paddingCost); };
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

// Whether the L columns from k on are all settled, by the counts per eight
// columns (a block may straddle two groups of eight).
template <int L>
SOLVER_INLINE bool allSettled(const uint8_t* settledInEight, int32_t k) {
  return settledInEight[k >> 3] == 8 && settledInEight[(k + L - 1) >> 3] == 8;
}

// What a pass leaves for the next selection: the cheapest unsettled column
// (lowest value below +infinity, lowest index among equals), -1 when there is
// none.
template <int L>
struct Accumulators {
  CheapestLanes<L> lanes[2];
  Cheapest single;
};

template <int L>
SOLVER_INLINE Accumulators<L> freshAccumulators() {
  Accumulators<L> a;
  if constexpr (L > 1) {
    a.lanes[0] = noColumns<L>();
    a.lanes[1] = noColumns<L>();
  }
  a.single = noColumn;
  return a;
}

template <int L>
SOLVER_INLINE int32_t cheapestOf(const Accumulators<L>& a) {
  Cheapest best = a.single;
  if constexpr (L > 1) {
    addLanes(best, a.lanes[0]);
    addLanes(best, a.lanes[1]);
  }
  return best.index;
}

// Start of a search from row s (costs `row`, potential u): every column's
// path cost is the reduced cost of row s's cell, (cost - u) - v, no column is
// settled (nor any of the counts of settled columns per eight columns that
// let a relaxation step over eight settled columns at once) and none has a
// predecessor.  sawNaN tells whether any path cost is
// NaN; the returned column is then only the cheapest among the others.
template <int L>
SOLVER_INLINE int32_t startPaths(const CostRow& row, double u, const double* columnPotential, int32_t n,
                                 double* pathCost, int32_t* predecessor, int32_t* settled, uint8_t* settledInEight,
                                 bool& sawNaN) {
  std::memset(settledInEight, 0, static_cast<std::size_t>((n + 7) / 8));
  Accumulators<L> a = freshAccumulators<L>();
  bool nanSingle = false;
  [[maybe_unused]] Masks<L> nanLanes{};
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) uu = splat<L>(u);
  forEachColumn<L>(
      row, n,
      [&](int32_t k, const auto& costs, int accumulator) SOLVER_LAMBDA {
        const Doubles<L> p = (costs() - uu) - loadDoubles<L>(columnPotential + k);
        storeDoubles<L>(pathCost + k, p);
        storeInts<L>(predecessor + k, splatInt<L>(-1));
        storeInts<L>(settled + k, splatInt<L>(0));
        nanLanes |= p != p;
        offerLanes<L>(a.lanes[accumulator], p, k);
      },
      [&](int32_t k, double c) SOLVER_LAMBDA {
        const double p = (c - u) - columnPotential[k];
        pathCost[k] = p;
        predecessor[k] = -1;
        settled[k] = 0;
        nanSingle = nanSingle || p != p;
        offerColumn(a.single, p, k);
      });
  bool nan = nanSingle;
  if constexpr (L > 1) nan = nan || anyLane<L>(nanLanes);
  sawNaN = nan;
  return cheapestOf<L>(a);
}

// The relaxation of one column, or one block of L columns, through the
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
  SOLVER_INLINE Doubles<L> block(int32_t k, const Doubles<L>& costs, const Masks<L>& open) const {
    const Doubles<L> t = ((costs + mm) - uu) - loadDoubles<L>(columnPotential + k);
    const Doubles<L> old = loadDoubles<L>(pathCost + k);
    const Masks<L> shorter = open & (old > t);
    const Doubles<L> now = shorter ? t : old;
    storeDoubles<L>(pathCost + k, now);
    const Ints<L> previous = loadInts<L>(predecessor + k);
    storeInts<L>(predecessor + k, narrowMask<L>(shorter) ? jj : previous);
    return now;
  }
  // The same with every lane open (settled columns hold NaN as path cost).
  SOLVER_INLINE Doubles<L> block(int32_t k, const Doubles<L>& costs) const {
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
  SOLVER_INLINE double column(int32_t k, double c) const {
    const double t = ((c + m) - u) - columnPotential[k];
    if (pathCost[k] > t) {
      pathCost[k] = t;
      predecessor[k] = j;
    }
    return pathCost[k];
  }
};

template <int L>
SOLVER_INLINE Relaxation<L> relaxation(double m, double u, int32_t j, const double* columnPotential, double* pathCost,
                                       int32_t* predecessor) {
  Relaxation<L> r{m, u, j, columnPotential, pathCost, predecessor, {}, {}, {}};
  if constexpr (L > 1) {
    r.mm = splat<L>(m);
    r.uu = splat<L>(u);
    r.jj = splatInt<L>(j);
  }
  return r;
}

// Relaxes every unsettled column k through the settled column j, whose row i
// has costs `row` and potential u and whose path cost is m:
//   t = ((cost(i, k) + m) - u) - columnPotential[k]
// replaces pathCost[k] when pathCost[k] > t, and j becomes k's predecessor.
// In the same pass it picks the cheapest unsettled column.  A NaN t replaces
// nothing, and a NaN path cost is never replaced.  With settledAreNaN, every
// settled column's path cost is NaN (searchSettledCosts.h), which keeps it out
// as the flags do, and the flags are not read.
template <int L, bool settledAreNaN = false>
SOLVER_INLINE int32_t relaxAndSelect(const CostRow& row, double m, double u, int32_t j,
                                     const double* columnPotential, int32_t n, double* pathCost,
                                     int32_t* predecessor, const int32_t* settled, const uint8_t* settledInEight) {
  Accumulators<L> a = freshAccumulators<L>();
  const Relaxation<L> r = relaxation<L>(m, u, j, columnPotential, pathCost, predecessor);
  forEachColumn<L, true>(
      row, n,
      [&](int32_t k, const auto& costs, int accumulator) SOLVER_LAMBDA {
        // Settled columns gather as a search goes on (ties settle in index
        // order); a block with none left open has nothing to do.
        if (allSettled<L>(settledInEight, k)) return;
        if constexpr (settledAreNaN) {
          offerLanes<L>(a.lanes[accumulator], r.block(k, costs()), k);
        } else {
          const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
          offerOpenLanes<L>(a.lanes[accumulator], open, r.block(k, costs(), open), k);
        }
      },
      [&](int32_t k, double c) SOLVER_LAMBDA {
        if (!settledAreNaN && settled[k] != 0) return;
        offerColumn(a.single, r.column(k, c), k);
      });
  return cheapestOf<L>(a);
}

// The cheapest unsettled column (value below +infinity, lowest index among
// equals), or -1: the selection's scan, for when no pass has just made it.
template <int L>
SOLVER_INLINE int32_t cheapestUnsettled(int32_t n, const double* pathCost, const int32_t* settled) {
  Accumulators<L> a = freshAccumulators<L>();
  int32_t k = 0;
  if constexpr (L > 1) {
    for (; k + L <= n; k += L) {
      const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
      offerOpenLanes<L>(a.lanes[0], open, loadDoubles<L>(pathCost + k), k);
    }
  }
  for (; k < n; ++k)
    if (settled[k] == 0) offerColumn(a.single, pathCost[k], k);
  return cheapestOf<L>(a);
}

// Marks in `level` (one bit per column) every unsettled column whose path
// cost equals m, and tells whether one of them is unpaired.
SOLVER_INLINE bool markLevel(int32_t n, double m, const double* pathCost, const int32_t* settled,
                             const int32_t* columnMate, uint64_t* level) {
  bool unpaired = false;
  for (int32_t word = 0; word * 64 < n; ++word) {
    uint64_t bits = 0;
    const int32_t end = n - word * 64 < 64 ? n - word * 64 : 64;
    for (int32_t b = 0; b < end; ++b) {
      const int32_t k = word * 64 + b;
      const bool at = settled[k] == 0 && pathCost[k] == m;
      bits |= static_cast<uint64_t>(at) << b;
      unpaired = unpaired || (at && columnMate[k] == -1);
    }
    level[word] = bits;
  }
  return unpaired;
}

// The columns k of a row whose reduced cost (cost(i, k) - u) - v[k] is zero,
// written to `out` in ascending order; returns how many, or -1 when there are
// more than `capacity`.
template <int L>
SOLVER_INLINE int32_t zeroReducedCostColumns(const CostRow& row, double u, const double* columnPotential, int32_t n,
                                             int32_t* out, int32_t capacity) {
  int32_t count = 0;
  bool overflow = false;
  auto keep = [&](int32_t k) SOLVER_LAMBDA {
    if (count < capacity)
      out[count++] = k;
    else
      overflow = true;
  };
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) uu = splat<L>(u);
  forEachColumn<L>(
      row, n,
      [&](int32_t k, const auto& costs, int) SOLVER_LAMBDA {
        const Masks<L> zero = ((costs() - uu) - loadDoubles<L>(columnPotential + k)) == splat<L>(0.0);
        if (!anyLane<L>(zero)) return;
        for (int l = 0; l < L; ++l)
          if (zero[l]) keep(k + l);
      },
      [&](int32_t k, double c) SOLVER_LAMBDA {
        if ((c - u) - columnPotential[k] == 0.0) keep(k);
      });
  return overflow ? -1 : count;
}

// The relaxation through row i at the level m from which no path cost can
// fall any more (see the tie shortcut in search.cpp): of the unsettled columns
// only those whose t equals m can matter, and those get m, predecessor j and
// a mark in `level`.  One block of L columns or one column at a time, so that
// the relaxation over all columns and the one by tiles (searchColumnTiles.h)
// do the same to each column.
template <int L>
struct LevelRelaxation {
  double m;
  double u;
  int32_t j;
  const double* columnPotential;
  double* pathCost;
  int32_t* predecessor;
  const int32_t* settled;
  const uint8_t* settledInEight;
  uint64_t* level;
  Doubles<L> mm;
  Doubles<L> uu;

  SOLVER_INLINE void take(int32_t k, double t) const {
    pathCost[k] = t;
    predecessor[k] = j;
    level[k >> 6] |= uint64_t{1} << (k & 63);
  }
  // costs() gives the block's L costs; they are read only when a column of
  // the block is unsettled.
  template <typename Costs>
  SOLVER_INLINE void block(int32_t k, const Costs& costs) const {
    if (allSettled<L>(settledInEight, k)) return;
    const Masks<L> open = widenMask<L>(loadInts<L>(settled + k) == 0);
    const Doubles<L> t = ((costs() + mm) - uu) - loadDoubles<L>(columnPotential + k);
    const Masks<L> taken = open & (loadDoubles<L>(pathCost + k) > t) & (t == mm);
    if (!anyLane<L>(taken)) return;
    for (int l = 0; l < L; ++l)
      if (taken[l]) take(k + l, t[l]);
  }
  SOLVER_INLINE void column(int32_t k, double c) const {
    if (settled[k] != 0) return;
    const double t = ((c + m) - u) - columnPotential[k];
    if (pathCost[k] > t && t == m) take(k, t);
  }
};

template <int L>
SOLVER_INLINE LevelRelaxation<L> levelRelaxation(double m, double u, int32_t j, const double* columnPotential,
                                                 double* pathCost, int32_t* predecessor, const int32_t* settled,
                                                 const uint8_t* settledInEight, uint64_t* level) {
  LevelRelaxation<L> r{m, u, j, columnPotential, pathCost, predecessor, settled, settledInEight, level, {}, {}};
  if constexpr (L > 1) {
    r.mm = splat<L>(m);
    r.uu = splat<L>(u);
  }
  return r;
}

template <int L>
SOLVER_INLINE void relaxAtLevel(const CostRow& row, double m, double u, int32_t j, const double* columnPotential,
                                int32_t n, double* pathCost, int32_t* predecessor, const int32_t* settled,
                                const uint8_t* settledInEight, uint64_t* level) {
  const LevelRelaxation<L> r =
      levelRelaxation<L>(m, u, j, columnPotential, pathCost, predecessor, settled, settledInEight, level);
  forEachColumn<L>(
      row, n, [&](int32_t k, const auto& costs, int) SOLVER_LAMBDA { r.block(k, costs); },
      [&](int32_t k, double c) SOLVER_LAMBDA { r.column(k, c); });
}

}  // namespace searchpasses
