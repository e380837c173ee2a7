#pragma once

// Settled columns kept out of the relaxations by their path cost alone.
// Internal to search.cpp.
//
// A relaxation looks at a column only when it is unsettled: it compares its
// path cost with t and offers it to the selection.  While a search runs, a
// settled column's path cost is read by nothing but the potentials' update
// after the search.  So on settling a column the search moves its path cost
// aside (a list of columns and their path costs) and leaves NaN in its place
// until the search ends, when every column on the list gets its own value
// back, bit for bit, before anything else reads it.  In the meantime a
// relaxation that ignores the settled flags does to a settled column exactly
// what the flags made it do, nothing:
//  - pathCost[k] > t is false when pathCost[k] is NaN, so the path cost and
//    the predecessor stay;
//  - NaN < anything is false, so the column is never the cheapest a pass
//    offers;
// and to every unsettled column the same operations as before.  The t it
// computes for a settled column is thrown away.  What a search
// reads about unsettled columns never depends on a settled column's path
// cost: the selection's fallback (the first unsettled column) and the scans
// for the next column on a level test the flags first.
//
// Only columns whose path cost m is below +infinity are moved; no other
// needs it:
//  - a NaN path cost keeps its column out by itself;
//  - the column where the search ends: no relaxation follows;
//  - a column selected at +infinity: the selection takes it only when no
//    unsettled column is below +infinity, and path costs change only in
//    relaxations, which only a selection below +infinity makes, so no
//    relaxation follows in this search.

#include <cstdint>
#include <limits>

#include "searchState.h"

namespace searching {

// The settled column j's path cost m, moved aside; NaN takes its place.
inline void moveAside(Searching& s, int32_t j, double m) {
  SettledCosts& c = s.settledCosts;
  c.columns[c.count] = j;
  c.costs[c.count] = m;
  ++c.count;
  s.arrays.pathCost[j] = std::numeric_limits<double>::quiet_NaN();
}

// At the end of a search: every column moved aside gets its path cost back.
inline void restoreSettledCosts(Searching& s) {
  SettledCosts& c = s.settledCosts;
  for (int32_t k = 0; k < c.count; ++k) s.arrays.pathCost[c.columns[k]] = c.costs[k];
  c.count = 0;
}

}  // namespace searching
