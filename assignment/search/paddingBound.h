#pragma once

// Shortcut paddingBound (wide matrices): the relax step through a real row
// left out when a relaxation through a padding row, earlier in the same
// search, already offered every column as little as it would.
//
// A padding row p costs paddingCost in every column.  Relaxing through it at
// path cost m0 offers each unsettled column k
//   T_k = fl(P - v[k])  with  P = fl(fl(paddingCost + m0) - u_p),
// and afterwards !(pathCost[k] > T_k).  Let P be finite.  Then T_k is NaN
// only where v[k] is, and otherwise a path cost that is not NaN is at most
// T_k, and stays so: path costs only fall, and a NaN one never changes.
// Later in the search, the relaxation through real row i (potential u) of
// the settled column j at path cost m offers an unsettled column k
//   t_k = fl(A - v[k])  with  A = fl(fl(cost(i, k) + m) - u).
// Let c be a number no cost of row i outside column j is below (NaN costs
// left out), and Q = fl(fl(c + m) - u).  If Q >= P (so neither is NaN), the
// relaxation changes no column: where pathCost[k], v[k], cost(i, k) or A is
// NaN, t_k is NaN or the path cost is, and nothing is replaced; otherwise
// cost(i, k) >= c, and each rounding is monotone (a sum or difference of
// numbers that are not NaN, where the result is not NaN, does not fall when
// the left operand grows), so step by step A >= Q >= P, then
// t_k = fl(A - v[k]) >= fl(P - v[k]) = T_k >= pathCost[k] (or t_k is NaN),
// and the comparison fails.  The least P of the search's padding
// relaxations is kept (each bounds every path cost); a relaxation left out
// by paddingRowMemo repeats one done, and so does its P.
//
// For c, each real row keeps its least cost, that cost's column and the
// least cost of every other column, taken the first time the row is tested
// (one read of the row): c is the second when j is the least cost's column,
// else the least.  The next selection is then made as after any relaxation
// left out (paddingRowMemo.h).
//
// On a wide matrix the padding rows' relaxation brings every column of
// potential 0 to the same level, and the search then settles the columns
// of that level one by one in index order, relaxing through the real row of
// each, until it reaches a free one; most of those rows are left out here.

#include <cstddef>
#include <cstdint>
#include <limits>

#include "arena.h"
#include "costRows.h"
#include "lanes.h"

namespace searching {

using namespace lanes;

struct PaddingBound {
  bool on;
  double* least;         // per real row: its least cost (NaN left out; +infinity when none)
  int32_t* leastColumn;  // per real row: that cost's column, -1 when none
  double* second;        // per real row: the least cost of every column but leastColumn
  uint8_t* taken;        // per real row: the three are taken
};

// Per real row two doubles, an int and a byte, on wide matrices when they
// fit in what is left of the budget.
inline void placePaddingBound(Arena& arena, int32_t realRows, int32_t realColumns, int32_t n, PaddingBound& b) {
  const std::size_t rows = static_cast<std::size_t>(realRows);
  const std::size_t bytes = 2 * roundedUp(rows * 8) + roundedUp(rows * 4) + roundedUp(rows);
  b.on = realRows < n && realColumns == n && bytes <= budgetLeft(arena);
  if (!b.on) return;
  b.least = take<double>(arena, rows);
  b.second = take<double>(arena, rows);
  b.leastColumn = take<int32_t>(arena, rows);
  b.taken = take<uint8_t>(arena, rows);
}

inline void startPaddingBound(PaddingBound& b, int32_t realRows) {
  for (int32_t i = 0; i < realRows; ++i) b.taken[i] = 0;
}

// The least of the search's padding levels P, NaN while no padding row was
// relaxed through.
COPY_INLINE double noPaddingLevel() { return std::numeric_limits<double>::quiet_NaN(); }

// After a relaxation through a padding row of potential u at path cost m.
COPY_INLINE void lowerPaddingLevel(double& level, double m, double u) {
  const double p = (paddingCost + m) - u;
  if (!(p - p == 0.0)) return;  // not finite
  if (!(level <= p)) level = p;
}

// One cost x at column k, offered to a least value, its column and the
// least of the others.
COPY_INLINE void offerToLeastTwo(double& least, int32_t& column, double& second, double x, int32_t k) {
  if (x < least) {
    second = least;
    least = x;
    column = k;
  } else if (x < second) {
    second = x;
  }
}

// Takes the least cost of real row i, its column and the least of the
// others (rows of a wide matrix: every column real).
template <int L>
COPY_INLINE void takeLeastTwo(PaddingBound& b, const CostRow& row, int32_t i) {
  double least = infinity;
  double second = infinity;
  int32_t column = -1;
  int32_t k = 0;
  if constexpr (L > 1) {
    Doubles<L> leastLanes = splat<L>(infinity);
    Doubles<L> secondLanes = splat<L>(infinity);
    Masks<L> columnLanes = Masks<L>{} - 1;
    for (; k + L <= row.realCount; k += L) {
      const Doubles<L> x = loadDoubles<L>(row.real + k);
      const Masks<L> below = x < leastLanes;
      const Masks<L> belowSecond = x < secondLanes;
      secondLanes = below ? leastLanes : (belowSecond ? x : secondLanes);
      leastLanes = below ? x : leastLanes;
      columnLanes = below ? laneIndices<L>(k) : columnLanes;
    }
    // Each lane's least, column and second, as single costs: a lane's
    // second is never below its least, so it takes no lane's column.
    for (int l = 0; l < L; ++l) {
      offerToLeastTwo(least, column, second, leastLanes[l], static_cast<int32_t>(columnLanes[l]));
      if (secondLanes[l] < second) second = secondLanes[l];
    }
  }
  for (; k < row.realCount; ++k) offerToLeastTwo(least, column, second, row.real[k], k);
  b.least[i] = least;
  b.second[i] = second;
  b.leastColumn[i] = column;
  b.taken[i] = 1;
}

// Whether the relaxation through real row i (potential u) of the settled
// column j at path cost m changes nothing, by the padding level.
template <int L>
COPY_INLINE bool belowPaddingLevel(PaddingBound& b, double level, const CostRow& row, int32_t i, int32_t j, double m,
                                   double u) {
  if (level != level) return false;
  if (b.taken[i] == 0) takeLeastTwo<L>(b, row, i);
  const double c = j == b.leastColumn[i] ? b.second[i] : b.least[i];
  return ((c + m) - u) >= level;
}

}  // namespace searching
