#pragma once

// Shortcut settledCostsAside: settled columns kept out of the relax step by
// their path cost alone, so that its passes need not read the settled flags.
//
// The relax step looks at a column only when it is unsettled: it compares
// its path cost with t and offers it to the select step.  While a search
// runs, a settled column's path cost is read by nothing but the potentials'
// update after the search.  So on settling a column the search moves its
// path cost aside (a list of columns and their path costs) and leaves NaN in
// its place until the search ends, when every column on the list gets its
// own value back, bit for bit, before anything else reads it.  In the
// meantime a relaxation that ignores the settled flags does to a settled
// column exactly what the flags made it do, nothing:
//  - pathCost[k] > t is false when pathCost[k] is NaN, so the path cost and
//    the predecessor stay;
//  - NaN < anything is false, so the column is never the cheapest a pass
//    offers;
// and to every unsettled column the same operations as before.  The t it
// computes for a settled column is thrown away.  What a search reads about
// unsettled columns never depends on a settled column's path cost: the
// select step's fallback (the first unsettled column) and the scans for the
// next column on a level test the flags first.
//
// Only columns whose path cost m is below +infinity are moved; no other
// needs it:
//  - a NaN path cost keeps its column out by itself;
//  - the column where the search ends: no relaxation follows;
//  - a column selected at +infinity: the select step takes it only when
//    every unsettled column is at +infinity or NaN, and a relaxation through
//    a column at +infinity or NaN gives t = +infinity or NaN, which lowers
//    nothing, so no path cost is below +infinity again in this search and
//    no later relaxation changes any column, settled or not.
//
// On whole-number matrices the tie levels end searches early and the flags
// are read there anyway: the shortcut is not placed.

#include <cstdint>
#include <limits>

#include "arena.h"
#include "copyTargets.h"
#include "methodState.h"

namespace searching {

struct SettledCostsAside {
  bool on;
  double* costs;
  int32_t* columns;
  int32_t count;
};

// n path costs and n columns, when they fit.
inline void placeSettledCostsAside(Arena& arena, int32_t n, SettledCostsAside& aside) {
  aside.on = fits<double>(arena, static_cast<std::size_t>(n) + static_cast<std::size_t>(n + 1) / 2);
  aside.count = 0;
  if (!aside.on) return;
  aside.costs = take<double>(arena, static_cast<std::size_t>(n));
  aside.columns = take<int32_t>(arena, static_cast<std::size_t>(n));
}

// On settling column j at path cost m below +infinity.
COPY_INLINE void moveAside(SettledCostsAside& aside, SearchTree& tree, int32_t j, double m) {
  aside.columns[aside.count] = j;
  aside.costs[aside.count] = m;
  ++aside.count;
  tree.pathCost[j] = std::numeric_limits<double>::quiet_NaN();
}

// At the end of a search: every column moved aside gets its path cost back.
COPY_INLINE void restoreSettledCosts(SettledCostsAside& aside, SearchTree& tree) {
  for (int32_t k = 0; k < aside.count; ++k) tree.pathCost[aside.columns[k]] = aside.costs[k];
  aside.count = 0;
}

}  // namespace searching
