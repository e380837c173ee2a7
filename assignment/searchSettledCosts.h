#pragma once

// Settled columns kept out of the relaxations by their path cost alone.
// Internal to search.cpp.
//
// A relaxation looks at a column only when it is unsettled: it compares its
// path cost with t and offers it to the selection.  While a search runs, a
// settled column's path cost is read by nothing but the potentials' update
// after the search.  So on settling a column the search moves its path cost
// aside (settledCost, one double per column) and leaves NaN in its place
// until the search ends, when every settled column gets its own value back,
// bit for bit, before anything else reads it.  In the meantime a relaxation
// that ignores the settled flags does to a settled column exactly what the
// flags made it do, nothing:
//  - pathCost[k] > t is false when pathCost[k] is NaN, so the path cost and
//    the predecessor stay;
//  - NaN < anything is false, so the column is never the cheapest a pass
//    offers;
// and to every unsettled column the same operations as before.  The t it
// computes for a settled column is thrown away.  What a search reads about
// unsettled columns never depends on a settled column's path cost: the
// selection's fallback (the first unsettled column) and the scans for the
// next column on a level test the flags first.

#include <cstdint>
#include <limits>

#include "searchState.h"

namespace searching {

// The settled column j's path cost, moved aside; NaN takes its place.
inline double settleAside(Searching& s, int32_t j) {
  const double m = s.arrays.pathCost[j];
  s.settledCost[j] = m;
  s.arrays.pathCost[j] = std::numeric_limits<double>::quiet_NaN();
  return m;
}

// At the end of a search: every settled column gets its path cost back.
inline void restoreSettledCosts(Searching& s) {
  const int32_t* settled = s.arrays.settled;
  double* pathCost = s.arrays.pathCost;
  for (int32_t k = 0; k < s.n; ++k)
    if (settled[k] != 0) pathCost[k] = s.settledCost[k];
}

}  // namespace searching
