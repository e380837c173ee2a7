#pragma once

// Tall matrices: the relaxations of a search with the groups once it has
// reached the padding level, done only where they can matter.  Internal to
// search.cpp (paddingGroups.h says what the groups are, and
// paddingWalk.h what the walk is).

#include <cmath>
#include <cstdint>

#include "groupMembers.h"
#include "tallSearching.h"

namespace searching {

// Once a search with the groups has started its first walk at level H, the
// group holding the lowest-numbered unpaired padding column f has a path
// cost T <= H, and T only falls from then on (group path costs only fall).
// Until the search ends, some member of that group (f at the latest) is
// unsettled at T, so no real column whose path cost is above T is ever
// selected, and the path cost and predecessor of such a column are never
// read: the potential update reads settled columns only, and the flip
// follows predecessors of settled columns.  So a relaxation from then on
// needs to write only the real columns it brings to T or below; it leaves
// the others as they are.  What this keeps, for every unsettled real
// column: where the method's path cost is T or below, the stored path cost
// and predecessor are the method's; elsewhere the stored path cost is above
// T.  The walk's start gives it (every unsettled real column is above H
// then), and each relaxation keeps it: with t the method's value for
// column k (computed here as the method computes it),
//  - t <= T: the method's new path cost is t when its old one is above t;
//    the stored one is then too (both are above t, whether the method's is
//    above T or not), so both write t and predecessor j; otherwise the
//    method's old one is at most t <= T, so it is the stored one, and
//    neither changes;
//  - t > T, or t NaN: the method's new path cost is above T exactly when
//    its old one is, and is then left alone here (still above T); when the
//    old one is T or below, the method keeps it, and so does this.
// A fall of T (a group lowered) only weakens what is kept.
//
// The selection then needs only the real columns at T or below: they are
// listed as they come below T (a column brought below T whose stored path
// cost was T or below is listed already).  Entries may repeat or go stale
// (settled, or above a T that fell); both are dropped when the list is read.
// When more columns are to be listed than it holds, the list is given up
// for the rest of the search, and the relaxations are the full passes again
// (which keep the same: they write what the method writes).
constexpr int32_t belowLevelCapacity = 64;

struct BelowLevel {
  bool on;    // the search is past the start of its first walk
  bool lost;  // the list overflowed: full passes until the search ends
  int32_t freeGroup;
  int32_t count;
  int32_t column[belowLevelCapacity];
};

COPY_INLINE void listBelow(BelowLevel& b, int32_t k) {
  if (b.count == belowLevelCapacity) {
    b.lost = true;
    return;
  }
  b.column[b.count++] = k;
}

// Column k of the method's value t, t at most T: written as the method
// writes it.
COPY_INLINE void takeBelow(BelowLevel& b, double t, double level, int32_t k, int32_t j, double* pathCost,
                           int32_t* predecessor) {
  const double old = pathCost[k];
  if (old > t) {
    pathCost[k] = t;
    predecessor[k] = j;
    if (!(old <= level)) listBelow(b, k);
  }
}

// The relaxation through the settled column j (row `row`, potential u, path
// cost m) of the real columns 0..n-1 (n = row.realCount), writing only those
// whose t is at most `level` (T above), each t computed in lanes as the
// method computes it.  Most blocks have none: two blocks of lanes are tested
// at once, and only a block pair with such a column is taken column by
// column.
template <int L>
COPY_INLINE void relaxBelow(const CostRow& row, double m, double u, int32_t j, const double* columnPotential, int32_t n,
                            double level, double* pathCost, int32_t* predecessor, const int32_t* settled,
                            BelowLevel& b) {
  const double* costs = row.real;
  auto single = [&](int32_t k) COPY_LAMBDA {
    if (settled[k] != 0) return;
    const double t = ((costs[k] + m) - u) - columnPotential[k];
    if (t <= level) takeBelow(b, t, level, k, j, pathCost, predecessor);
  };
  int32_t k = 0;
  if constexpr (L > 1) {
    const Doubles<L> mm = splat<L>(m);
    const Doubles<L> uu = splat<L>(u);
    const Doubles<L> tt = splat<L>(level);
    // Settled columns are not told apart here: a block pair with one at
    // the level or below is taken column by column, where they are.
    auto low = [&](int32_t at) COPY_LAMBDA {
      const Doubles<L> t = ((loadDoubles<L>(costs + at) + mm) - uu) - loadDoubles<L>(columnPotential + at);
      return t <= tt;
    };
    for (; k + 2 * L <= n; k += 2 * L) {
      __builtin_prefetch(costs + k + 64);
      if (!anyLane<L>(low(k) | low(k + L))) continue;
      for (int32_t c = k; c < k + 2 * L; ++c) single(c);
    }
    if (k + L <= n) {
      if (anyLane<L>(low(k)))
        for (int32_t c = k; c < k + L; ++c) single(c);
      k += L;
    }
  }
  for (; k < n; ++k) single(k);
}

// Rows whose relaxation brings no real column to T or below are found
// without reading their costs, by a bound per row: B_r, at most every exact
// reduced cost c_rk - u_r - v_k of the row but those of a few columns (the
// nearColumns of least q when it was taken; the row's own column is
// usually one, and so are other zeros on whole-number matrices).
//  - Taken from the costs: with q_k = fl(fl(c_rk - u_r) - v_k), the exact
//    reduced cost is at least q_k - 2.0001 eps (C + |u_r| + V) (eps = 2^-53,
//    C bounding |c| and V every |v_k| the call has seen), so the least q_k
//    of the other columns less 2^-49 (C + |u_r| + V), rounded down, is such
//    a bound (-infinity with a NaN).
//  - Kept through potential changes: a real column potential that rises
//    makes every bound stale (realRises advances), one that falls only
//    raises reduced costs; a row potential that rises by a lowers them by a,
//    so a, rounded up, is taken off the bound, rounded down; one that falls
//    raises them.  Pairs may change: the bound is over fixed columns.
//  - Used: the method's t_k = ((c_rk + m) - u_r) - v_k lies within
//    3.0001 eps S of m + (c_rk - u_r - v_k), S = C + |m| + |u_r| + V + |T|,
//    and so is at least m + B_r - 3.0001 eps S.  B_r above
//    fl(fl(T - m) + 2^-48 S) (S as rounded, below 2^1000 so that nothing
//    overflows) is more than (T - m) + 61 eps S, so every t_k but those of
//    the left-out columns is above T: only those are relaxed, as the method
//    relaxes them.
COPY_INLINE void lowerRowBound(PaddingGroups& p, int32_t r, double uOld, double uNew) {
  if (p.rowBound == nullptr || p.boundTakenAt[r] != static_cast<int32_t>(p.realRises) || uNew <= uOld) return;
  const double rise = uNew - uOld;
  if (!(rise < infinity)) {
    p.boundTakenAt[r] = -1;
    return;
  }
  p.rowBound[r] = std::nextafter(p.rowBound[r] - std::nextafter(rise, infinity), -infinity);
}

// Row r's bound taken afresh.
template <int L>
COPY_INLINE void takeRowBound(TallSearching& s, int32_t r) {
  PaddingGroups& p = s.groups;
  int32_t* leftOut = p.rowBoundColumns + static_cast<std::ptrdiff_t>(r) * (nearColumns + 1);
  double rest = infinity;
  leastReducedCost<L>(s, r, leftOut, &rest);
  const double u = s.arrays.rowPotential[r];
  const double margin = 0x1p-49 * ((p.costMax + std::fabs(u)) + p.vMax) + 0x1p-1000;
  p.rowBound[r] = leftOut[0] < 0 || !(margin < infinity) ? -infinity : std::nextafter(rest - margin, -infinity);
  p.boundTakenAt[r] = static_cast<int32_t>(p.realRises);
}

// Whether row r's bound shows every t_k but those of its left-out columns
// above `level` (T) for a relaxation at path cost m.
COPY_INLINE bool boundClearsRow(const PaddingGroups& p, int32_t r, double u, double m, double level) {
  if (p.boundTakenAt[r] != static_cast<int32_t>(p.realRises)) return false;
  const double sum = (((p.costMax + std::fabs(m)) + std::fabs(u)) + p.vMax) + std::fabs(level);
  if (!(sum < 0x1p1000)) return false;
  return p.rowBound[r] > (level - m) + 0x1p-48 * sum;
}

// The cheapest unsettled real column at `level` or below (lowest index among
// equals), or none; drops the entries that are settled or above it.
COPY_INLINE Cheapest cheapestBelow(BelowLevel& b, double level, const double* pathCost, const int32_t* settled) {
  Cheapest best = noColumn;
  int32_t kept = 0;
  for (int32_t e = 0; e < b.count; ++e) {
    const int32_t k = b.column[e];
    if (settled[k] != 0 || !(pathCost[k] <= level)) continue;
    b.column[kept++] = k;
    offerColumn(best, pathCost[k], k);
  }
  b.count = kept;
  return best;
}

}  // namespace searching
