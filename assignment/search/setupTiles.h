#pragma once

// Shortcut setupTiles: the column minima and the greedy start on the host's
// column-major block with one read of the block from memory, for blocks of
// more than one tile of rows.  Replaces, in those two steps, the reads of
// the tiles that cannot change their outcome.
//
// The pass over the block that forms the row minima (which every column's
// minimum needs complete) also keeps two figures for every tile of tileRows
// consecutive rows of every column, each giving a lower bound on the tile's
// reduced costs x = fl(c - u) (u the final row minimum) that are not NaN:
//
//  - byCosts = fl(least cost of the tile - greatest final potential of the
//    tile), both taken without NaN.  For c >= least and u <= greatest,
//    c - u >= least - greatest exactly whenever both are defined (no
//    infinity minus the same infinity), and rounding is monotone, so
//    x >= byCosts.  It is NaN when least and greatest are the same infinity.
//  - byReduced = the least fl(c - w) without NaN, where w is the row's
//    minimum over the columns up to this one, as the pass has it then.  The
//    final minimum u is at most w, so c - u >= c - w and x >= fl(c - w).
//    Where c - w is NaN and x is not, x is +infinity (w = +infinity = c, u
//    finite), which no bound exceeds.  It is never NaN (+infinity when no
//    value counts).
//
// A tile's bound is the greater of the two (byReduced when byCosts is NaN).
// NaN reduced costs neither lower a minimum (except in row 0, read always)
// nor are tight.  A column's second look then reads only the tiles that can
// matter:
//
//  - the minimum: the scan "if (m > x) m = x" from m = x(0) in row order
//    leaves x(0) when it is NaN (nothing displaces it; the column is then
//    done), and else the first value equal to the least value that is not
//    NaN.  The least value does not depend on the order in which tiles are
//    read, and a tile whose bound is >= the least value found so far holds
//    nothing below it, so it is skipped; the tile with the lowest bound is
//    read first.  Equal values other than zeros have equal bits, so a least
//    value other than zero is the result.  A least value of zero takes the
//    sign of the first zero in row order: x(0) when it is zero, else the
//    first zero in the tiles whose bound is not above zero, read in order.
//  - the greedy start: a row is tight when tightTolerance > fl(x - v).  For
//    x >= bound, fl(x - v) >= fl(bound - v) (monotone again), so a tile with
//    fl(bound - v) >= tightTolerance has no tight row, and one without free
//    rows has no free row; both are skipped, and the first free tight row is
//    the first one in the remaining tiles in row order.  When v is NaN no row
//    is tight at all.
//
// The two figures are kept in storage the caller passes (2 x columns x tiles
// doubles); the tiles' greatest potentials, the bounds of the column at hand
// and the free rows per tile take two doubles and an integer per tile.

#include <cmath>
#include <cstdint>
#include <vector>

#include "lanes.h"
#include "paddingCost.h"
#include "setupPasses.h"

namespace setup {

using namespace lanes;

// 64 rows: eight cache lines of one column, so that a tile read from memory
// streams whole lines, and the least costs take a 64th of the block.
constexpr int32_t tileRows = 64;

COPY_INLINE int32_t tileCount(int32_t rows) { return (rows + tileRows - 1) / tileRows; }

// The row minima over the block, as rowMinimaOfBlock does it (setupPasses.h), column
// after column: rowPotential[i] starts as column 0's entry and each later
// column lowers it where strictly below.  While each tile of a column is at
// hand, tileStorage[2 * (j * tiles + t)] gets the least cost of the tile and
// the next entry the least of fl(cost - rowPotential[i]) with the row
// minima as far as they have come, both without NaN (see tileBound).  With
// watched, every cell is also shown to the wide set-up's list (nearCells.h)
// with the row's minimum after it.
template <int L, bool watched = false>
COPY_INLINE void rowMinimaAndTileLeast(const double* cost, int32_t rows, int32_t columns, double* rowPotential,
                                       double* tileStorage, NearCells* near = nullptr) {
  [[maybe_unused]] bool unusual = false;
  [[maybe_unused]] Masks<L> unusualLanes{};
  [[maybe_unused]] Doubles<L> tolerance{};
  if constexpr (L > 1 && watched) tolerance = splat<L>(tightTolerance);
  const int32_t tiles = tileCount(rows);
  const double* column = cost;
  for (int32_t i = 0; i < rows; ++i) rowPotential[i] = column[i];
  for (int32_t j = 0; j < columns; ++j, column += rows) {
    double* out = tileStorage + 2 * static_cast<int64_t>(j) * tiles;
    for (int32_t t = 0; t < tiles; ++t) {
      const int32_t from = t * tileRows;
      const int32_t to = rows - from < tileRows ? rows : from + tileRows;
      int32_t i = from;
      double leastCost = infinity;
      double leastReduced = infinity;
      if constexpr (L > 1) {
        Doubles<L> costs0 = splat<L>(infinity);
        Doubles<L> costs1 = costs0;
        Doubles<L> reduced0 = costs0;
        Doubles<L> reduced1 = costs0;
        auto lower = [&](int32_t at, Doubles<L>& costs, Doubles<L>& reduced) COPY_LAMBDA {
          const Doubles<L> c = loadDoubles<L>(column + at);
          Doubles<L> r = loadDoubles<L>(rowPotential + at);
          r = r > c ? c : r;
          storeDoubles<L>(rowPotential + at, r);
          costs = c < costs ? c : costs;
          const Doubles<L> x = c - r;
          reduced = x < reduced ? x : reduced;
          if constexpr (watched) watchCells<L>(*near, j, at, c, r, tolerance, unusualLanes);
        };
        for (; i + 2 * L <= to; i += 2 * L) {
          // The pass streams the block from memory; asking four tiles ahead
          // keeps more of it on the way than the processor does by itself.
          __builtin_prefetch(column + i + 256);
          lower(i, costs0, reduced0);
          lower(i + L, costs1, reduced1);
        }
        costs0 = costs1 < costs0 ? costs1 : costs0;
        reduced0 = reduced1 < reduced0 ? reduced1 : reduced0;
        for (int l = 0; l < L; ++l) {
          leastCost = costs0[l] < leastCost ? costs0[l] : leastCost;
          leastReduced = reduced0[l] < leastReduced ? reduced0[l] : leastReduced;
        }
      }
      for (; i < to; ++i) {
        const double c = column[i];
        if (rowPotential[i] > c) rowPotential[i] = c;
        leastCost = c < leastCost ? c : leastCost;
        const double x = c - rowPotential[i];
        leastReduced = x < leastReduced ? x : leastReduced;
        if constexpr (watched) watchCell(*near, j, i, c, rowPotential[i], tightTolerance, unusual);
      }
      out[2 * t] = leastCost;
      out[2 * t + 1] = leastReduced;
    }
  }
  if constexpr (watched) {
    if constexpr (L > 1) unusual = unusual || anyLane<L>(unusualLanes);
    near->unusual = near->unusual || unusual;
  }
}

// The least reduced cost column[i] - rowPotential[i] over rows from..to-1
// that is not NaN, as "x < least ? x : least" from +infinity leaves it, the
// sign of a zero aside.
template <int L>
COPY_INLINE double leastReduced(const double* column, const double* rowPotential, int32_t from, int32_t to) {
  int32_t i = from;
  double least = infinity;
  if constexpr (L > 1) {
    Doubles<L> lanes0 = splat<L>(infinity);
    Doubles<L> lanes1 = lanes0;
    for (; i + 2 * L <= to; i += 2 * L) {
      const Doubles<L> x0 = loadDoubles<L>(column + i) - loadDoubles<L>(rowPotential + i);
      const Doubles<L> x1 = loadDoubles<L>(column + i + L) - loadDoubles<L>(rowPotential + i + L);
      lanes0 = x0 < lanes0 ? x0 : lanes0;
      lanes1 = x1 < lanes1 ? x1 : lanes1;
    }
    lanes0 = lanes1 < lanes0 ? lanes1 : lanes0;
    for (int l = 0; l < L; ++l) least = lanes0[l] < least ? lanes0[l] : least;
  }
  for (; i < to; ++i) {
    const double x = column[i] - rowPotential[i];
    least = x < least ? x : least;
  }
  return least;
}

// The tiles' greatest row potentials that are not NaN (-infinity when all
// are NaN).
COPY_INLINE void greatestTilePotentials(const double* rowPotential, int32_t rows, double* greatest) {
  const int32_t tiles = tileCount(rows);
  for (int32_t t = 0; t < tiles; ++t) {
    double most = -infinity;
    const int32_t to = (t + 1) * tileRows < rows ? (t + 1) * tileRows : rows;
    for (int32_t i = t * tileRows; i < to; ++i) most = rowPotential[i] > most ? rowPotential[i] : most;
    greatest[t] = most;
  }
}

// The bounds of a column's tiles from what the first pass kept of them: the
// greater of the two lower bounds (tileBound; the first is NaN when a tile's
// least cost and greatest potential are the same infinity, the second never).
COPY_INLINE void boundsOfColumn(const double* tileStorage, const double* greatestPotential, int32_t tiles,
                                double* bounds) {
  for (int32_t t = 0; t < tiles; ++t) {
    const double byCosts = tileStorage[2 * t] - greatestPotential[t];
    const double byReduced = tileStorage[2 * t + 1];
    bounds[t] = byCosts >= byReduced ? byCosts : byReduced;
  }
}

// Asks memory for the tile of a column that its minimum reads first, the one
// with the lowest bound (as boundsOfColumn forms them), so that it arrives
// while the column before is looked at.  Only a hint: nothing is read from
// the column.
COPY_INLINE void prefetchLowestTile(const double* column, const double* tileStorage, const double* greatestPotential,
                                    int32_t rows, int32_t tiles) {
  int32_t lowest = 0;
  double lowestBound = infinity;
  for (int32_t t = 0; t < tiles; ++t) {
    const double byCosts = tileStorage[2 * t] - greatestPotential[t];
    const double byReduced = tileStorage[2 * t + 1];
    const double bound = byCosts >= byReduced ? byCosts : byReduced;
    if (bound < lowestBound) {
      lowestBound = bound;
      lowest = t;
    }
  }
  const int32_t to = (lowest + 1) * tileRows < rows ? (lowest + 1) * tileRows : rows;
  for (int32_t i = lowest * tileRows; i < to; i += 8) __builtin_prefetch(column + i);
}

// Column j's minimum (the column minima), given the bounds of its tiles: the least
// value first, then, when it is a zero, the first zero in row order.
// tilesSkipped counts the tiles it does not read.
template <int L>
COPY_INLINE double columnMinimumByTiles(const double* column, const double* rowPotential, int32_t rows,
                                        const double* bounds, int64_t& tilesSkipped) {
  const double first = column[0] - rowPotential[0];
  if (first != first) return first;
  const int32_t tiles = tileCount(rows);
  auto fromOf = [](int32_t t) COPY_LAMBDA { return t == 0 ? 1 : t * tileRows; };
  auto toOf = [rows](int32_t t) COPY_LAMBDA { return (t + 1) * tileRows < rows ? (t + 1) * tileRows : rows; };
  // The tile with the lowest bound is read first, as it most likely holds
  // the least value, so that the others are measured against that.
  int32_t lowest = 0;
  for (int32_t t = 1; t < tiles; ++t)
    if (bounds[t] < bounds[lowest]) lowest = t;
  double least = first;
  auto lowerBy = [&](int32_t t) COPY_LAMBDA {
    if (bounds[t] >= least) {
      ++tilesSkipped;
      return;
    }
    const double x = leastReduced<L>(column, rowPotential, fromOf(t), toOf(t));
    if (x < least) least = x;
  };
  lowerBy(lowest);
  for (int32_t t = 0; t < tiles; ++t)
    if (t != lowest) lowerBy(t);
  if (least != 0.0) return least;
  if (first == 0.0) return first;
  // A zero: its sign is that of the first zero, which only a tile whose
  // bound is not above zero can hold.
  for (int32_t t = 0; t < tiles; ++t) {
    if (bounds[t] > 0.0) continue;
    for (int32_t i = fromOf(t); i < toOf(t); ++i) {
      const double x = column[i] - rowPotential[i];
      if (x == 0.0) return x;
    }
  }
  return least;
}

// The greedy start for column j with minimum v: the lowest free row tight with it, or
// -1.  freeRows[t] counts the free rows of tile t.
template <int L>
COPY_INLINE int32_t firstTightFreeRowByTiles(const double* column, const double* rowPotential, double v,
                                             const int32_t* rowMate, int32_t rows, const double* bounds,
                                             const int32_t* freeRows) {
  if (v != v) return -1;
  const int32_t tiles = tileCount(rows);
  for (int32_t t = 0; t < tiles; ++t) {
    if (freeRows[t] == 0 || bounds[t] - v >= tightTolerance) continue;
    const int32_t to = (t + 1) * tileRows < rows ? (t + 1) * tileRows : rows;
    const int32_t i = firstTightFreeRow<L, false>(column, rowPotential, v, rowMate, t * tileRows, to);
    if (i != -1) return i;
  }
  return -1;
}

}  // namespace setup
