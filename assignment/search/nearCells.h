#pragma once

// Shortcut wideSetup (wide matrices, fewer rows than columns): the column
// minima and the greedy start without a second read of the block.  Replaces,
// in those two steps, the second pass over every column.
//
// Of a wide matrix every column is real and the padding rows cost
// paddingCost throughout, with paddingCost as their potential.  When every
// cost is finite and none is -0.0:
//  - every row potential u is one of the row's costs and no cost is below
//    it, so every reduced entry fl(c - u) of a real row is >= +0.0 (rounding
//    is monotone, and x - x is +0.0 for every finite x), and a padding row's
//    is paddingCost - paddingCost = +0.0.  The column minimum is the first of
//    those values in row order unless one strictly below displaces it: +0.0
//    whenever it is zero (no -0.0 can arise), and a positive minimum of the
//    real rows gives way to the padding rows' +0.0.  So every column's
//    potential is +0.0.
//  - the greedy start gives column j the lowest free real row with
//    tightTolerance > fabs(fl(c - u) - 0) = fl(c - u), else the next padding
//    row (tight: its reduced entry is +0.0).  A row's potential is at most
//    w, its minimum over the columns read so far (this one included), so
//    fl(c - u) >= fl(c - w): a cell tight at the end was "near" when the pass
//    of the row minima read it, fl(c - w) < tightTolerance.
// That pass lists the near cells in the order it reads them (column after
// column, rows ascending), and the greedy start checks only those, against
// the final potentials, with the method's own test.  When a cost is NaN,
// infinite or -0.0, or the list runs full, the second pass runs as without
// the shortcut, from the same row minima.
//
// The list holds at most rows + cells / 16 cells (8 bytes each, half a byte
// per cell of the block, obtained before the set-up and never cleared): a
// random matrix lists about the logarithm of the columns per row.  A block
// with more near cells than that (many ties at the rows' minima, or rows
// whose costs fall column after column) takes the second pass, which reads
// each cell once in order and then costs less than looking up the listed
// cells one by one.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "lanes.h"

struct NearCell {
  int32_t column;
  int32_t row;
};

// What the pass of the row minima lists for the wide set-up.
struct NearCells {
  NearCell* cells;   // capacity entries, written from the first on
  int64_t capacity;
  int64_t count;
  bool full;         // a near cell found no room: the list is not complete
  bool unusual;      // a cost is NaN, infinite or -0.0
};

namespace setup {

using namespace lanes;

COPY_INLINE void listNearCell(NearCells& near, int32_t column, int32_t row) {
  if (near.count == near.capacity) {
    near.full = true;
    return;
  }
  near.cells[near.count] = {column, row};
  ++near.count;
}

// One cost c of column j and row i, with w the row's minimum after it.
COPY_INLINE void watchCell(NearCells& near, int32_t j, int32_t i, double c, double w, double tolerance,
                           bool& unusual) {
  unusual = unusual | !((c - c) == 0.0) | ((c == 0.0) & std::signbit(c));
  if (tolerance > c - w) listNearCell(near, j, i);
}

// The same for L rows from i on; a lane of unusual turns nonzero where a
// cost is not finite (c - c is then NaN) or is -0.0 (a zero with its sign
// bit).
template <int L>
COPY_INLINE void watchCells(NearCells& near, int32_t j, int32_t i, const Doubles<L>& c, const Doubles<L>& w,
                            const Doubles<L>& tolerance, Masks<L>& unusual) {
  const Doubles<L> zero{};
  Masks<L> bits;
  std::memcpy(&bits, &c, sizeof bits);
  unusual |= ~((c - c) == zero) | ((c == zero) & bits);
  const Masks<L> isNear = tolerance > c - w;
  if (!anyLane<L>(isNear)) return;
  for (int l = 0; l < L; ++l)
    if (isNear[l]) listNearCell(near, j, i + l);
}

}  // namespace setup
