#pragma once

// The select step's bookkeeping: the cheapest unsettled column as a pass
// over the columns finds it, lane by lane.

#include <cstdint>

#include "lanes.h"

namespace searching {

using namespace lanes;

// The cheapest column seen so far: lowest value, and among equal values the
// lowest index; index -1 while no column below +infinity has been seen.  A
// NaN is never cheaper than anything, so it is never taken.  (The method's
// select step also takes a column at +infinity or NaN when nothing is
// cheaper: the search loop falls back to the first unsettled column then.)
struct Cheapest {
  double value;
  int32_t index;
};

constexpr Cheapest noColumn{infinity, -1};

COPY_INLINE void offerColumn(Cheapest& best, double value, int32_t k) {
  if (value < best.value || (value == best.value && best.index != -1 && k < best.index)) best = {value, k};
}

// Per lane, the cheapest value seen and the column it came from.  Lanes see
// their columns in ascending order and keep a value only when a later one is
// strictly cheaper, so each lane holds the first of its cheapest columns.
template <int L>
struct CheapestLanes {
  Doubles<L> value;
  Masks<L> index;
};

template <int L>
COPY_INLINE CheapestLanes<L> noColumns() {
  CheapestLanes<L> c;
  c.value = splat<L>(infinity);
  c.index = Masks<L>{} - 1;
  return c;
}

template <int L>
COPY_INLINE void offerLanes(CheapestLanes<L>& c, const Doubles<L>& candidate, int32_t k) {
  const Masks<L> better = candidate < c.value;
  c.value = better ? candidate : c.value;
  c.index = better ? laneIndices<L>(k) : c.index;
}

// The same for the lanes of `open` only.
template <int L>
COPY_INLINE void offerOpenLanes(CheapestLanes<L>& c, const Masks<L>& open, const Doubles<L>& candidate, int32_t k) {
  const Masks<L> better = open & (candidate < c.value);
  c.value = better ? candidate : c.value;
  c.index = better ? laneIndices<L>(k) : c.index;
}

template <int L>
COPY_INLINE void addLanes(Cheapest& best, const CheapestLanes<L>& c) {
  for (int l = 0; l < L; ++l)
    if (c.index[l] != -1) offerColumn(best, c.value[l], static_cast<int32_t>(c.index[l]));
}

// What a pass leaves for the next selection: two accumulators of lanes (two
// hide the latency of the comparisons) and one for single columns.
template <int L>
struct Accumulators {
  CheapestLanes<L> lanes[2];
  Cheapest single;
};

template <int L>
COPY_INLINE Accumulators<L> freshAccumulators() {
  Accumulators<L> a;
  if constexpr (L > 1) {
    a.lanes[0] = noColumns<L>();
    a.lanes[1] = noColumns<L>();
  }
  a.single = noColumn;
  return a;
}

template <int L>
COPY_INLINE int32_t cheapestOf(const Accumulators<L>& a) {
  Cheapest best = a.single;
  if constexpr (L > 1) {
    addLanes(best, a.lanes[0]);
    addLanes(best, a.lanes[1]);
  }
  return best.index;
}

// The cheapest unsettled column (value below +infinity, lowest index among
// equals), or -1: the select step's scan, for when no pass has just made it.
template <int L>
COPY_INLINE int32_t cheapestUnsettled(int32_t n, const double* pathCost, const int32_t* settled) {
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

}  // namespace searching
