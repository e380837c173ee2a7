#pragma once

// Tall matrices: the padding columns still alike kept as one class.
// Internal to the tall path.

#include <cstdint>
#include <cstring>

#include "tallSearching.h"

namespace searching {

// Padding columns of tall matrices
//
// In a tall matrix every padding column costs paddingCost in every row, and
// the column minima give them all the same potential.  Two padding columns whose
// potentials are still that one, bit for bit, are alike in every step of a
// search: the start gives both (paddingCost - u) - v, every relaxation gives
// both ((paddingCost + m) - u) - v and so changes both or neither, so while
// unsettled they hold the same path cost and predecessor; and since they tie,
// selections take them in index order.  These "members" are kept as one
// class: one path cost and one predecessor for all unsettled members, and the
// lowest-numbered unsettled member standing for them in the selection, as
// what it is, a column of that path cost and index.  A member's path cost and
// predecessor are written into the arrays when it is selected, which is all
// that the potentials and the flip read.  A padding column whose potential
// changes leaves the class and is treated as a column of its own from then
// on, as the real columns are.  Past a list of touchedCapacity of them (an
// eighth of the padding columns at most, or four), the class is given up
// after the search that makes it so, and the searches run as for any matrix
// from then on.  A relaxation through a row then
// costs the row's real columns, the padding columns that left, and one
// comparison for all the members, instead of every column.

// The lowest member from column `from` on, or n.
COPY_INLINE int32_t nextMember(const TallSearching& s, int32_t from) {
  const int32_t first = s.rows.realColumns;
  const int32_t bits = s.n - first;
  for (int32_t bit = from - first; bit < bits; bit = (bit | 63) + 1) {
    const uint64_t word = s.padding.members[bit >> 6] >> (bit & 63);
    if (word != 0) return first + bit + __builtin_ctzll(word);
  }
  return s.n;
}

// Padding column k leaves the class.
COPY_INLINE void leaveClass(TallSearching& s, int32_t k) {
  PaddingClass& c = s.padding;
  const int32_t bit = k - s.rows.realColumns;
  c.members[bit >> 6] &= ~(uint64_t{1} << (bit & 63));
  if (c.touchedCount == c.touchedCapacity)
    c.on = false;
  else
    c.touched[c.touchedCount++] = k;
}

// One search with the class; returns the unpaired column where its path
// ends.  The class is placed only on matrices whose costs are all finite and
// at most 2^960 in magnitude (tallState.h), so no path cost is NaN or
// infinite.
template <int L>
COPY_INLINE int32_t searchWithPaddingClass(TallSearching& s, int32_t startRow) {
  const MethodArrays& a = s.arrays;
  PaddingClass& c = s.padding;
  const int32_t n = s.n;
  const int32_t realColumns = s.rows.realColumns;
  const double* u = a.rowPotential;
  const double* v = a.columnPotential;
  double* pathCost = a.pathCost;
  int32_t* predecessor = a.predecessor;
  int32_t* settled = a.settled;
  const int32_t* columnMate = a.columnMate;
  double memberPotential;
  std::memcpy(&memberPotential, &c.potentialBits, sizeof memberPotential);

  // The start, for the real columns (a pass), the columns that left the
  // class, and the class.
  const double us = u[startRow];
  const int32_t fromReal = startRealPaths<L>(s, startRow).cheapest;
  Cheapest best{fromReal >= 0 ? pathCost[fromReal] : infinity, fromReal};
  for (int32_t q = 0; q < c.touchedCount; ++q) {
    const int32_t k = c.touched[q];
    const double p = (paddingCost - us) - v[k];
    pathCost[k] = p;
    predecessor[k] = -1;
    settled[k] = 0;
    offerColumn(best, p, k);
  }
  double memberCost = (paddingCost - us) - memberPotential;
  int32_t memberPredecessor = -1;
  int32_t representative = nextMember(s, realColumns);

  // No path cost is NaN or +infinity, and none becomes so: the cheapest
  // column, lowest index among equals, is the select step's, and there is
  // one (an unpaired column is unsettled).
  auto choose = [&]() -> int32_t {
    if (representative < n && memberCost < infinity &&
        (best.index == -1 || memberCost < best.value || (memberCost == best.value && representative < best.index)))
      return representative;
    return best.index;
  };

  int32_t j = choose();
  for (;;) {
    const bool member = j == representative;
    if (member) {
      pathCost[j] = memberCost;
      predecessor[j] = memberPredecessor;
    }
    settle(s, j);
    if (member) representative = nextMember(s, j + 1);
    if (columnMate[j] == -1) break;
    const double m = pathCost[j];
    const int32_t i = columnMate[j];
    const double ui = u[i];
    const int32_t r = relaxRealColumns<L>(s, i, m, j);
    best = {r >= 0 ? pathCost[r] : infinity, r};
    for (int32_t q = 0; q < c.touchedCount; ++q) {
      const int32_t k = c.touched[q];
      if (settled[k] != 0) continue;
      const double t = ((paddingCost + m) - ui) - v[k];
      if (pathCost[k] > t) {
        pathCost[k] = t;
        predecessor[k] = j;
      }
      offerColumn(best, pathCost[k], k);
    }
    const double t = ((paddingCost + m) - ui) - memberPotential;
    if (memberCost > t) {
      memberCost = t;
      memberPredecessor = j;
    }
    j = choose();
  }
  c.settledBelow = representative;
  return j;
}

// updatePotentials for a search with the class: the settled columns are the
// real ones, those that left the class, and the members below settledBelow.
// Members whose potential changes leave the class; the settled members are
// unsettled again for the next search.
COPY_INLINE void updatePotentialsWithClass(TallSearching& s, int32_t startRow, int32_t endColumn) {
  const MethodArrays& a = s.arrays;
  const int32_t realColumns = s.rows.realColumns;
  const double d = a.pathCost[endColumn];
  auto update = [&](int32_t k) {
    if (a.settled[k] != 1 || k == endColumn) return;
    const double delta = a.pathCost[k] - d;
    const int32_t row = a.columnMate[k];
    a.columnPotential[k] = a.columnPotential[k] + delta;
    a.rowPotential[row] = a.rowPotential[row] - delta;
  };
  for (int32_t k = 0; k < realColumns; ++k) update(k);
  const int32_t touchedBefore = s.padding.touchedCount;
  for (int32_t q = 0; q < touchedBefore; ++q) update(s.padding.touched[q]);
  for (int32_t k = nextMember(s, realColumns); k < s.padding.settledBelow; k = nextMember(s, k + 1)) {
    update(k);
    a.settled[k] = 0;
    if (bitsOf(a.columnPotential[k]) != s.padding.potentialBits) leaveClass(s, k);
  }
  a.rowPotential[startRow] = a.rowPotential[startRow] + d;
}

}  // namespace searching
