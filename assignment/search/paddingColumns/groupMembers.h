#pragma once

// Tall matrices: the members of the groups of padding columns, the ranges
// of them settled in a search, and the rows' least reduced costs.  Internal
// to search.cpp (paddingGroups.h says what they are).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tallSearching.h"

namespace searching {

// The lowest member of group g from column `from` on, or n.
COPY_INLINE int32_t nextMember(const TallSearching& s, int32_t g, int32_t from) {
  const PaddingGroups& p = s.groups;
  const int32_t first = s.rows.realColumns;
  const int32_t bits = s.n - first;
  const uint64_t* mask = p.masks + static_cast<std::ptrdiff_t>(g) * p.words;
  for (int32_t bit = from - first; bit < bits; bit = (bit | 63) + 1) {
    const uint64_t word = mask[bit >> 6] >> (bit & 63);
    if (word != 0) return first + bit + __builtin_ctzll(word);
  }
  return s.n;
}

COPY_INLINE bool isMember(const TallSearching& s, int32_t g, int32_t k) {
  const int32_t bit = k - s.rows.realColumns;
  return (s.groups.masks[static_cast<std::ptrdiff_t>(g) * s.groups.words + (bit >> 6)] >> (bit & 63)) & 1;
}

// The least of fl(fl(c_rk - u_r) - v_k) over the real columns of row r;
// -infinity when one of them is NaN.  With `near`, also the nearColumns
// columns of least q, in near[1..], their count in near[0] (-1 with a NaN),
// and the least q of the others in rest.  Each q is computed in lanes as the
// plain loop computes it.  The lanes take the least of their columns on
// their own, and the least of a set does not depend on the order it is
// looked at in, but for the sign of a zero, which no test of q tells apart
// (they all compare q with a bound).  With `near`, a block of lanes of
// which none is below the greatest of the near columns so far only adds to
// rest, and any other block is taken column by column in index order, as
// the plain loop takes it.
template <int L>
COPY_INLINE double leastReducedCost(const TallSearching& s, int32_t r, int32_t* near = nullptr,
                                    double* rest = nullptr) {
  const double* row = s.rows.block + static_cast<std::ptrdiff_t>(r) * s.rows.realColumns;
  const double u = s.arrays.rowPotential[r];
  const double* v = s.arrays.columnPotential;
  const int32_t n = s.rows.realColumns;
  double least = infinity;
  bool nan = false;
  [[maybe_unused]] Doubles<L> uu{};
  if constexpr (L > 1) uu = splat<L>(u);
  if (near == nullptr) {
    int32_t k = 0;
    if constexpr (L > 1) {
      Doubles<L> lanes = splat<L>(infinity);
      Masks<L> nanLanes{};
      for (; k + L <= n; k += L) {
        const Doubles<L> q = (loadDoubles<L>(row + k) - uu) - loadDoubles<L>(v + k);
        nanLanes |= q != q;
        lanes = q < lanes ? q : lanes;
      }
      nan = anyLane<L>(nanLanes);
      for (int l = 0; l < L; ++l) least = lanes[l] < least ? lanes[l] : least;
    }
    for (; k < n; ++k) {
      const double q = (row[k] - u) - v[k];
      nan = nan || q != q;
      least = q < least ? q : least;
    }
    return nan ? -infinity : least;
  }
  // The nearColumns least so far, in ascending order; what falls out of
  // them or never comes in goes to rest.
  double kept[nearColumns];
  int32_t count = 0;
  double others = infinity;
  auto take = [&](int32_t k, double q) COPY_LAMBDA {
    nan = nan || q != q;
    if (count == nearColumns && !(q < kept[count - 1])) {
      others = q < others ? q : others;
      return;
    }
    if (count == nearColumns) {
      others = kept[count - 1] < others ? kept[count - 1] : others;
      --count;
    }
    int32_t place = count;
    while (place > 0 && q < kept[place - 1]) {
      kept[place] = kept[place - 1];
      near[1 + place] = near[place];
      --place;
    }
    kept[place] = q;
    near[1 + place] = k;
    ++count;
  };
  int32_t k = 0;
  if constexpr (L > 1) {
    Doubles<L> otherLanes = splat<L>(infinity);
    Masks<L> nanLanes{};
    for (; k + L <= n; k += L) {
      const Doubles<L> q = (loadDoubles<L>(row + k) - uu) - loadDoubles<L>(v + k);
      if (count == nearColumns && !anyLane<L>(q < splat<L>(kept[count - 1]))) {
        nanLanes |= q != q;
        otherLanes = q < otherLanes ? q : otherLanes;
        continue;
      }
      for (int l = 0; l < L; ++l) take(k + l, q[l]);
    }
    nan = nan || anyLane<L>(nanLanes);
    for (int l = 0; l < L; ++l) others = otherLanes[l] < others ? otherLanes[l] : others;
  }
  for (; k < n; ++k) take(k, (row[k] - u) - v[k]);
  near[0] = nan ? -1 : count;
  *rest = others;
  return nan ? -infinity : (count > 0 ? kept[0] : infinity);
}

template <int L>
COPY_INLINE double rowLeastReduced(TallSearching& s, int32_t r) {
  PaddingGroups& p = s.groups;
  if (p.rowLeastReduced == nullptr) return leastReducedCost<L>(s, r);
  if (p.leastTakenAt[r] != static_cast<int32_t>(p.realRises)) {
    p.rowLeastReduced[r] =
        p.rowNear == nullptr
            ? leastReducedCost<L>(s, r)
            : leastReducedCost<L>(s, r, p.rowNear + static_cast<std::ptrdiff_t>(r) * (nearColumns + 1), p.rowRest + r);
    p.leastTakenAt[r] = static_cast<int32_t>(p.realRises);
  }
  return p.rowLeastReduced[r];
}

// Row r's q is to be taken again, when next needed (its potential changed).
COPY_INLINE void refreshRow(TallSearching& s, int32_t r) {
  if (s.groups.leastTakenAt != nullptr) s.groups.leastTakenAt[r] = -1;
}

// The settled members' segments of one search, per group the one still open.
struct GroupSearch {
  double cost[maxPaddingGroups];
  int32_t predecessor[maxPaddingGroups];
  int32_t representative[maxPaddingGroups];
  int32_t openFrom[maxPaddingGroups];  // -1: none open
  int32_t openTo[maxPaddingGroups];
  double openCost[maxPaddingGroups];
};

// Where the segments are full, the members of a segment are recorded one
// by one, as the method records every settled column: their path cost and
// settled flag written (no search with the groups reads a member's flag),
// and the range of columns that may hold such members widened
// (updatePotentialsWithGroups reads them there, and clears the flags).
COPY_INLINE void spillSegment(TallSearching& s, int32_t g, int32_t from, int32_t to, double c) {
  PaddingGroups& p = s.groups;
  for (int32_t k = nextMember(s, g, from); k < to; k = nextMember(s, g, k + 1)) {
    s.arrays.pathCost[k] = c;
    s.arrays.settled[k] = 1;
  }
  if (p.spilledFrom >= p.spilledTo) {
    p.spilledFrom = from;
    p.spilledTo = to;
  } else {
    if (from < p.spilledFrom) p.spilledFrom = from;
    if (to > p.spilledTo) p.spilledTo = to;
  }
  ++p.spills;
}

COPY_INLINE void keepSegment(TallSearching& s, int32_t g, int32_t from, int32_t to, double c) {
  PaddingGroups& p = s.groups;
  if (p.segmentCount == p.segmentCapacity) {
    spillSegment(s, g, from, to, c);
    return;
  }
  p.segments[p.segmentCount++] = {g, from, to, c};
}

// Records that the members of group g from `from` up to `to` (exclusive)
// were settled at path cost c.
COPY_INLINE void settleRange(TallSearching& s, GroupSearch& gs, int32_t g, int32_t from, int32_t to, double c) {
  if (gs.openFrom[g] >= 0 && bitsOf(gs.openCost[g]) == bitsOf(c)) {
    gs.openTo[g] = to;
    return;
  }
  if (gs.openFrom[g] >= 0) keepSegment(s, g, gs.openFrom[g], gs.openTo[g], gs.openCost[g]);
  gs.openFrom[g] = from;
  gs.openTo[g] = to;
  gs.openCost[g] = c;
}

COPY_INLINE void closeSegments(TallSearching& s, GroupSearch& gs) {
  for (int32_t g = 0; g < s.groups.count; ++g) {
    if (gs.openFrom[g] < 0) continue;
    keepSegment(s, g, gs.openFrom[g], gs.openTo[g], gs.openCost[g]);
    gs.openFrom[g] = -1;
  }
}

}  // namespace searching
